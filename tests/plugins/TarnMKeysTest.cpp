// Programmable keys and expansion modules, their phone-file items, the firmware and provisioning
// URLs and the firmware file order.
#include <gtest/gtest.h>

#include <algorithm>

#include "TarnMConfigManager.h"
#include "TarnMExpectedFiles.h"

namespace {

const TTarnMPasswordDefaults kPasswords{"usrpw", "admpw"};

// Builds the callbacks that key lists and profiles ask for system values. The park range covers
// ten slots, so 7 gives 7 to 16. The lambdas capture copies, as they are called after this
// function has returned.
TTarnMServantPtr servant(int parkFirst, std::string paging = "8000", std::string configDir = {}) {
  auto s = std::make_shared<TTarnMServant>();
  s->ParkRange = [parkFirst] { return std::pair<int, int>(parkFirst, parkFirst + 9); };
  s->PagingExtension = [paging] { return paging; };
  s->ConfigDir = [configDir] { return configDir; };
  return s;
}

// The phone file's key items alone.
class KeyFile : public TTarnMBaseConfigMgr {
 public:
  using TTarnMBaseConfigMgr::SetValue;
  explicit KeyFile(TTarnMModel model) : TTarnMBaseConfigMgr(model) {}
  // Sends each item to the phone file in memory. The using declaration above keeps the base
  // class's other overloads visible, which this override would otherwise hide.
  void SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) override {
    TarnMSetCfgValue(cfg_, Model(), param, value, args);
  }
  // Nothing is stored, so reading gives back the caller's default.
  std::string GetValue(TTarnMParam, TTarnMArgs, const std::string& def) const override { return def; }
  void ReadSettings() override {}
  void WriteSettings() override {}
  // The same items come out differently for old and new models, so the format is taken from the
  // model.
  std::string Body() const { return cfg_.GetBody(NewFormat()); }

 private:
  TTarnMCfgFile cfg_;
};

// The phone-key items of one key list written for a model.
std::string key_items(TTarnMModel model, const TTarnMKeyList& keys) {
  KeyFile w(model);
  // Starts without phone keys or modules, so nothing but the assigned keys is written. The list's
  // callbacks go along, because values such as the paging extension are asked for while writing.
  TTarnMKeySettings settings(keys.ServantPtr(), false, 0);
  settings.PhoneKeys.Assign(keys);
  w.WriteKeySettings(settings);
  return w.Body();
}

}  // namespace

// ---- predefined sets ----

TEST(TarnMKeySets, SetTwoNumbersParkSlotsFromTheFirstSlotOfTheRange) {
  // A range that starts at 7 rather than 1 shows that slots are numbered from the range. The two
  // park keys become park07 and park08, filled to two digits.
  TTarnMKeyList list(servant(7), 20);
  list.SetPredefinedKeySet(pks2);
  ASSERT_EQ(list.Count(), 20);
  const TTarnMKeyType types[6] = {ktLine, ktLine, ktPage, ktPark_Slot, ktPark_Slot, ktVelmassist};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.Keys(i).KeyType, types[i]) << i;
  EXPECT_EQ(list.Keys(3).Value, "park07");
  EXPECT_EQ(list.Keys(3).KeyLabel, "Park 07");
  EXPECT_EQ(list.Keys(4).Value, "park08");
  EXPECT_EQ(list.Keys(4).KeyLabel, "Park 08");
  EXPECT_EQ(list.Keys(2).KeyLabel, "Page");
  EXPECT_EQ(list.Keys(5).KeyLabel, "Velmassist");
  for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(list.Keys(i).Line, 1) << i;
  // The set fills six keys. The rest of the list is cleared, and -1 marks a key without a line.
  for (int i = 6; i < 20; ++i) {
    EXPECT_EQ(list.Keys(i).KeyType, ktNone);
    EXPECT_EQ(list.Keys(i).Line, -1);
  }
  EXPECT_EQ(list.PredefinedKeySet(), pks2);
}

// Set 1 has three line keys before its page and intercom keys, so a list of three ends up with the
// line keys and does not grow.
TEST(TarnMKeySets, ShortPhonesTakeOnlyTheKeysTheyHave) {
  TTarnMKeyList list(nullptr, 3);
  list.SetPredefinedKeySet(pks1);
  ASSERT_EQ(list.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Keys(i).KeyType, ktLine);
  // Labelled models name their line keys after the position.
  TTarnMKeySettings linden(nullptr, TarnMModelInfo(trLinden).LabeledKeys, TarnMModelInfo(trLinden).KeyCount);
  EXPECT_EQ(linden.PhoneKeys.Count(), 3);
  EXPECT_EQ(linden.PhoneKeys.Keys(2).KeyLabel, "Line 3");
}

TEST(TarnMKeySets, CustomAndDefaultLeaveTheKeysAlone) {
  TTarnMKeyList list(nullptr, 6);
  list.SetPredefinedKeySet(pks3);
  // Makes one key differ from set 3. If either call below rebuilt the keys, the value 200 would be
  // gone.
  list.Keys(2).SetKey(ktSpeedDial);
  list.Keys(2).Value = "200";
  for (TPredefinedKeySetType t : {pksCustom, pksDefault}) {
    list.SetPredefinedKeySet(t);
    EXPECT_EQ(list.PredefinedKeySet(), t);
    EXPECT_EQ(list.Keys(2).Value, "200");
  }
  // Starts with a value other than the expected one, so the check shows that the search filled it
  // in.
  TPredefinedKeySetType found = pks1;
  EXPECT_TRUE(FindPredefinedKeySet("set_3", found));
  EXPECT_EQ(found, pks3);
  EXPECT_FALSE(FindPredefinedKeySet("SET_1", found));  // ids match exactly
  // The escaped bytes are a long dash in UTF-8.
  EXPECT_EQ(std::string(TarnMPredefinedKeySet(pks1).Title), "#1 \xE2\x80\x94 3 Line keys, Page, Intercom");
  EXPECT_EQ(FindKeyByName("Speed dial"), ktSpeedDial);
  // Key names are compared with their case. A name that is not found gives ktNone, not an error.
  EXPECT_EQ(FindKeyByName("speed dial"), ktNone);
}

TEST(TarnMKeys, NoneClearsTheKeyAndTheListOverridesOnlyWhatIsNotOwn) {
  TTarnMKey k(ktBLF);
  k.Value = "201";
  k.KeyLabel = "Boss";
  k.Line = 2;
  // Changing the type to none also clears the value, the label and the line. Values must therefore
  // be set after the type, as the tests below do.
  k.SetKey(ktNone);
  EXPECT_EQ(k.Value, "");
  EXPECT_EQ(k.KeyLabel, "");
  EXPECT_EQ(k.Line, -1);
  // The two special line numbers read differently: -1 means no line and gives empty text, while 0
  // means automatic.
  EXPECT_EQ(k.LineAsString(), "");
  k.Line = 0;
  EXPECT_EQ(k.LineAsString(), "Auto");

  TTarnMKeyList profile(nullptr, 6), device(nullptr, 6);
  profile.SetPredefinedKeySet(pks1);
  device.SetCount(6);
  device.Keys(1).SetKey(ktSpeedDial);
  device.Keys(1).Value = "0221";
  device.Keys(1).Overriden = true;
  // The second key is marked as the device's own and keeps its number. The others take the
  // profile's keys, so index 3 becomes the page key of set 1.
  EXPECT_TRUE(device.OverrideKeys(profile));
  EXPECT_EQ(device.Keys(0).KeyType, ktLine);
  EXPECT_EQ(device.Keys(1).Value, "0221");
  EXPECT_EQ(device.Keys(3).KeyType, ktPage);
  TTarnMKeyList shorter(nullptr, 3);
  shorter.SetCount(3);
  // Lists of different length are refused as a whole: six keys against three returns false, and
  // the device's keys stay as they were.
  EXPECT_FALSE(device.OverrideKeys(shorter));
  EXPECT_EQ(device.Keys(0).KeyType, ktLine);
}

// ---- values and the phone-file items of a key ----

struct FormatCase {
  TTarnMKeyType type;
  const char* value;
  const char* formatted;
  const char* pickup;
};

class TarnMKeyFormat : public testing::TestWithParam<FormatCase> {};

// Compares the value and the pickup text built from one key. The callbacks are passed in because
// some types take their value from the system instead of the key.
TEST_P(TarnMKeyFormat, TemplatesFillFromTheKey) {
  const FormatCase& c = GetParam();
  TTarnMKey k(c.type);
  k.Value = c.value;
  k.Line = 3;
  const TTarnMServantPtr s = servant(1, "8000");
  EXPECT_EQ(k.FormattedValue(s.get()), c.formatted);
  EXPECT_EQ(k.FormattedPickup(s.get()), c.pickup);
}

// The value keeps its plus signs, but the pickup text drops them: ++4930 stays as it is and gives
// pickup.4930. A mailbox key puts its prefix into both texts. Paging and conference keys ignore
// the x: one takes the extension 8000 from the callbacks, the other a fixed name. A switch key
// gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Types, TarnMKeyFormat,
    testing::Values(FormatCase{ktLogin, "5.12", "login.5.12", "pickup.5.12"},
                    FormatCase{ktBLF, "++4930", "++4930", "pickup.4930"},
                    FormatCase{ktMailboxMWI, "+201", "mailbox.+201", "pickup.mailbox.201"},
                    FormatCase{ktPaging, "x", "8000", ""},
                    FormatCase{ktVelmConf, "x", "velm.conference", ""},
                    FormatCase{ktSwitch1, "x", "", ""}));

// One row describes a single key and the full text expected for it, including the order of the
// items.
struct KeyItemCase {
  const char* name;
  TTarnMModel model;
  TTarnMKeyType type;
  const char* value;
  int line;
  const char* expected;  // the items of key 1
};

class TarnMKeyItems : public testing::TestWithParam<KeyItemCase> {};

// The type is set first because setting it can clear the other fields. A key of type none gets no
// label, to match the state that SetKey leaves.
TEST_P(TarnMKeyItems, WrittenByTypeLinePolicyAndModel) {
  const KeyItemCase& c = GetParam();
  TTarnMKeyList list(servant(1), 1);
  list.SetCount(1);
  list.Keys(0).SetKey(c.type);
  list.Keys(0).Value = c.value;
  list.Keys(0).Line = c.line;
  list.Keys(0).KeyLabel = c.type == ktNone ? "" : "L";
  EXPECT_EQ(key_items(c.model, list), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TarnMKeyItems,
    testing::Values(
        // A key of type none writes only its type number.
        KeyItemCase{"None", tmCherry, ktNone, "", -1, "linekey.1.type = 0\n"},
        // Without bare pickup values (TarnM Birch) the pickup keeps the number without plus signs.
        KeyItemCase{"BlfOld", tmBirch, ktBLF, "+201", 2,
                    "[ cfg:/phone/config/vpPhone/vpPhone.ini,reboot=1 ]\nmemory1.DKtype = 16\nmemory1.Line = 1\n"
                    "memory1.Value = +201\nmemory1.PickupValue = pickup.201\nmemory1.Label = L\n"},
        KeyItemCase{"BlfBarePickup", tmCherry, ktLogin, "5.12", 1,
                    "linekey.1.type = 16\nlinekey.1.line = 0\nlinekey.1.value = login.5.12\n"
                    "linekey.1.pickup_value = pickup.\nlinekey.1.label = L\n"},
        // A line number below 1 names line 0; line keys count from 1.
        KeyItemCase{"LineBelowOne", tmAspen, ktLine, "", 0,
                    "linekey.1.type = 15\nlinekey.1.line = 1\nlinekey.1.value = %NULL%\n"
                    "linekey.1.pickup_value = %NULL%\nlinekey.1.label = L\n"},
        // Labelled models give an empty line key the value 0.
        KeyItemCase{"LabelledLine", trOlive, ktLine, "", 3,
                    "linekey.1.type = 15\nlinekey.1.line = 3\nlinekey.1.value = 0\n"
                    "linekey.1.pickup_value = %NULL%\nlinekey.1.label = L\n"},
        KeyItemCase{"AnyLine", tmCherry, ktSpeedDial, "0221", 4,
                    "linekey.1.type = 13\nlinekey.1.line = 4\nlinekey.1.value = 0221\n"
                    "linekey.1.pickup_value = %NULL%\nlinekey.1.label = L\n"},
        KeyItemCase{"AutomaticOnly", tmCherry, ktPaging, "", 5,
                    "linekey.1.type = 40\nlinekey.1.line = 0\nlinekey.1.value = 8000\n"
                    "linekey.1.pickup_value = %NULL%\nlinekey.1.label = L\n"},
        KeyItemCase{"ParkSlot", tmCherry, ktPark_Slot, "park03", 2,
                    "linekey.1.type = 10\nlinekey.1.line = 2\nlinekey.1.value = park03\n"
                    "linekey.1.pickup_value = %NULL%\nlinekey.1.label = L\n"},
        // A type without a line writes its line empty.
        KeyItemCase{"NoLine", tmCherry, ktPage2, "", 2,
                    "linekey.1.type = 0\nlinekey.1.line = %NULL%\nlinekey.1.value = %NULL%\n"
                    "linekey.1.pickup_value = %NULL%\nlinekey.1.label = L\n"}),
    [](const testing::TestParamInfo<KeyItemCase>& i) { return std::string(i.param.name); });

// ---- expansion modules ----

TEST(TarnMModules, ModelsStartWithTheirOwnModules) {
  // A model with a count of 0 never enters the loop below, so the type and key number in its row
  // are not used.
  struct Case {
    TTarnMModel model;
    int count;
    TExpansionModuleType type;
    int keys;
  } cases[] = {{trSpruce, 3, emSedge, 60}, {trMagnolia, 3, emSedge, 60}, {trOlive, 6, emRush, 40},
               {tmCherry, 6, emReed, 40}, {tmAlder, 0, emReed, 0}};
  for (const Case& c : cases) {
    TTarnMProfileSettings p(c.model, "127.0.145.1", kPasswords);
    ASSERT_EQ(p.Keys.ExpansionModules.Count(), c.count) << c.model;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(p.Keys.ExpansionModules.Modules(i).Model(), c.type);
      EXPECT_EQ(p.Keys.ExpansionModules.Modules(i).KeyCount(), c.keys);
      // Modules are present from the start but switched off until someone enables them.
      EXPECT_FALSE(p.Keys.ExpansionModules.Modules(i).Enabled);
    }
    TTarnMDeviceSettings d(p);
    // The device gets its modules from the profile it is built from, so both must agree in number
    // and type.
    ASSERT_EQ(d.Keys.ExpansionModules.Count(), c.count);
    if (c.count) {
      EXPECT_EQ(d.Keys.ExpansionModules.Modules(0).Model(), c.type);
    }
    EXPECT_EQ(d.Keys.PhoneKeys.Count(), TarnMModelInfo(c.model).KeyCount);
  }
}

TEST(TarnMModules, ReedSwitchKeysBecomeCopiesOfTheNextKeysOnOtherModules) {
  TExpansionModuleList list(nullptr);
  // A Reed module has two lists of 20 keys, and the first key of each, index 0 and 20, switches
  // between them. These two are not free for the user.
  TExpansionModule& m = list.Add(emReed, 40);
  EXPECT_EQ(m.Keys.Keys(0).KeyType, ktSwitch1);
  EXPECT_EQ(m.Keys.Keys(0).KeyLabel, "List 1");
  EXPECT_EQ(m.Keys.Keys(20).KeyType, ktSwitch2);
  EXPECT_EQ(m.Keys.Keys(20).KeyLabel, "List 2");
  m.Keys.Keys(1).SetKey(ktSpeedDial);
  m.Keys.Keys(1).KeyLabel = "Desk";
  // Rush modules have no switch keys, so each of the two takes the type and label of the key after
  // it. Index 0 copies the speed dial at index 1, and index 20 copies the empty key at 21 and
  // becomes none.
  m.SetModel(emRush);
  EXPECT_EQ(m.KeyCount(), 40);
  EXPECT_EQ(m.Keys.Keys(0).KeyType, ktSpeedDial);
  EXPECT_EQ(m.Keys.Keys(0).KeyLabel, "Desk");
  EXPECT_EQ(m.Keys.Keys(20).KeyType, ktNone);
  m.SetModel(emSedge);
  EXPECT_EQ(m.KeyCount(), 60);
  // Unlike key names and set ids, module type names match in any case. An unknown name falls back
  // to emReed.
  EXPECT_EQ(FindExpansionModuleTypeByName("EMSEDGE"), emSedge);
  EXPECT_EQ(FindExpansionModuleTypeByName("nothing"), emReed);
}

TEST(TarnMModules, PagingKeysCountOnlyOnEnabledModules) {
  TTarnMKeySettings keys(nullptr, false, 6);
  keys.SetModules(2, emRush);
  EXPECT_FALSE(keys.HasPagingKey());
  keys.ExpansionModules.Modules(1).Keys.Keys(5).SetKey(ktPaging);
  // The paging key exists now, but its module is off, so the answer has to stay false.
  EXPECT_FALSE(keys.HasPagingKey());
  keys.ExpansionModules.Modules(1).Enabled = true;
  EXPECT_TRUE(keys.HasPagingKey());
  // The module is switched off again so that the phone key set next is the sole reason for the
  // last result.
  keys.ExpansionModules.Modules(1).Enabled = false;
  keys.PhoneKeys.Keys(4).SetKey(ktPaging);
  EXPECT_TRUE(keys.HasPagingKey());
}

// Names a model, the module to enable and the expected file. The index counts from 0, while the
// file names count from 1.
struct ModuleFileCase {
  const char* name;
  TTarnMModel model;
  int module;  // the one enabled module, from 0
  const char* expected;
};

class TarnMModuleFile : public testing::TestWithParam<ModuleFileCase> {};

TEST_P(TarnMModuleFile, EnabledModuleMatchesTheExpectedItems) {
  const ModuleFileCase& c = GetParam();
  TTarnMProfileSettings p(c.model, "127.0.145.1", kPasswords);
  TTarnMKeySettings keys = p.Keys;
  // Removes the phone keys, so the text holds module items alone and can be compared as a whole.
  keys.PhoneKeys.SetCount(0);
  TExpansionModule& m = keys.ExpansionModules.Modules(c.module);
  m.Enabled = true;
  // Sedge modules get a key of their own to show how a filled key is written. A Reed module is
  // written with the keys it starts with.
  if (m.Model() == emSedge) {
    m.Keys.Keys(1).SetKey(ktSpeedDial);
    m.Keys.Keys(1).Value = "0221";
    m.Keys.Keys(1).KeyLabel = "Reception";
    m.Keys.Keys(1).Line = 0;
    // The copy to key 1 is made at the moment the model is set, so this call has to come after key
    // 2 is filled, even though the model does not change.
    m.SetModel(emSedge);  // key 1 takes the type and label of key 2
  }
  KeyFile w(c.model);
  w.WriteKeySettings(keys);
  const std::string expected = expected_file(c.expected);
  // Stops on a missing file, which would otherwise look like a difference in the items.
  ASSERT_FALSE(expected.empty()) << c.expected;
  EXPECT_EQ(w.Body(), expected);
}

// The second row enables the second module, so it also covers the numbering of a module that is
// not the first.
INSTANTIATE_TEST_SUITE_P(Formats, TarnMModuleFile,
                         testing::Values(ModuleFileCase{"ReedOld", tmBirch, 0, "birch-61-module1.cfg"},
                                         ModuleFileCase{"SedgeNew", trMagnolia, 1, "magnolia-72-module2.cfg"}),
                         [](const testing::TestParamInfo<ModuleFileCase>& i) { return std::string(i.param.name); });

// ---- firmware and provisioning URLs ----

TEST(TarnMUrls, FirmwareFromTheSystemOrACustomPlace) {
  TTarnMProfileSettings p(tmCherry, "10.0.0.1", kPasswords);
  // Without a download protocol there is no place to load from, so both paths are empty.
  EXPECT_EQ(p.ROMRootPath(), "");
  EXPECT_EQ(p.ROMFullPath(), "");
  p.ROMDownloadProtocol = dpHTTP;
  // The protocol sets the scheme, port and directory for the system's own server: 8080 for HTTP
  // and 443 for HTTPS, each with its own directory. TFTP below has neither a port nor a directory.
  EXPECT_EQ(p.ROMRootPath(), "http://10.0.0.1:8080/tftpphone");
  EXPECT_EQ(p.ROMFullPath(), "");  // no file chosen
  p.ROMVelmFileName = "48.80.0.7.rom";
  EXPECT_EQ(p.ROMFullPath(), "http://10.0.0.1:8080/tftpphone/48.80.0.7.rom");
  p.ROMDownloadProtocol = dpHTTPS;
  EXPECT_EQ(p.ROMFullPath(), "https://10.0.0.1:443/httpsphone/48.80.0.7.rom");
  p.ROMDownloadProtocol = dpTFTP;
  EXPECT_EQ(p.ROMFullPath(), "tftp://10.0.0.1/48.80.0.7.rom");
  // With a custom place the protocol still gives the scheme, and the rest is the text as entered.
  // The file name chosen above is still set but is not appended.
  p.ROMUseVelm = false;
  p.ROMCustomUrl = "fw.example.org/48.rom";
  EXPECT_EQ(p.ROMFullPath(), "tftp://fw.example.org/48.rom");
  p.ROMCustomUrl.clear();
  EXPECT_EQ(p.ROMFullPath(), "");

  // The phone file names the firmware and the system's certificate beside it.
  p.ROMUseVelm = true;
  p.ROMDownloadProtocol = dpHTTP;
  const std::string body = TTarnMProfileCfg(p).GenerateAutoConfig();
  // The search text includes the line end, so a longer address would not match.
  EXPECT_NE(body.find("firmware.url = http://10.0.0.1:8080/tftpphone/48.80.0.7.rom\n"), std::string::npos);
  EXPECT_NE(body.find("trusted_certificates.url = http://10.0.0.1:8080/tftpphone/velm.crt\n"), std::string::npos);
  p.ROMDownloadProtocol = dpNone;
  const std::string none = TTarnMProfileCfg(p).GenerateAutoConfig();
  // Without a protocol the item is still written, with the marker for an empty value, rather than
  // left out.
  EXPECT_NE(none.find("firmware.url = %NULL%\n"), std::string::npos);
  EXPECT_NE(none.find("trusted_certificates.url = %NULL%\n"), std::string::npos);
}

// The inputs of one provisioning address and the result. The port is an int here and is narrowed
// to 16 bits when it is set, so rows must stay within 0 to 65535.
struct ProvisioningCase {
  const char* name;
  TProvisioningProtocol protocol;
  bool useVelm;
  const char* server;
  int port;
  const char* path;
  const char* user;
  const char* password;
  const char* configDir;
  const char* url;
};

class TarnMProvisioningUrl : public testing::TestWithParam<ProvisioningCase> {};

TEST_P(TarnMProvisioningUrl, BuiltFromProtocolServerAndConfigDirectory) {
  const ProvisioningCase& c = GetParam();
  // The configuration directory is not a profile field. It reaches the profile through the
  // callbacks, and the address asks for it.
  TTarnMProfileSettings p(tmCherry, "10.0.0.1", kPasswords, {}, servant(1, "", c.configDir));
  p.Provisioning.Protocol = c.protocol;
  p.Provisioning.UseVelmServer = c.useVelm;
  p.Provisioning.CustomServer = c.server;
  p.Provisioning.Port = static_cast<std::uint16_t>(c.port);
  p.Provisioning.Path = c.path;
  p.Provisioning.User = c.user;
  p.Provisioning.Password = c.password;
  EXPECT_EQ(p.GetProvisioningUrl(), c.url);
}

// The address is made of scheme, login, server, port, path and configuration directory. Both DHCP
// protocols give an empty address even with a server set. For the system's own server the stored
// port is ignored, so 80 turns into 8080. A password without a user is dropped, and a user without
// a password is written alone. The directory gets a closing slash, but a custom path without a
// directory stays as entered: boot, not boot/.
INSTANTIATE_TEST_SUITE_P(
    Protocols, TarnMProvisioningUrl,
    testing::Values(
        ProvisioningCase{"Dhcp", ppDHCP, true, "", 0, "", "", "", "cfg", ""},
        ProvisioningCase{"DhcpHttps", ppDHCPHTTPS, false, "s", 443, "p", "", "", "cfg", ""},
        ProvisioningCase{"TftpVelm", ppTFTP, true, "", 0, "", "", "", "cfg", "tftp://10.0.0.1/cfg/"},
        ProvisioningCase{"TftpCustom", ppTFTP, false, "tftp.lan", 0, "boot", "", "", "", "tftp://tftp.lan/boot"},
        // A path without a closing slash still separates from the configuration subdirectory.
        ProvisioningCase{"TftpCustomDir", ppTFTP, false, "tftp.lan", 0, "boot", "", "", "cfg", "tftp://tftp.lan/boot/cfg/"},
        ProvisioningCase{"FtpUserOnly", ppFTP, false, "ftp.lan", 21, "p/", "anna", "", "",
                         "ftp://anna@ftp.lan:21/p/"},
        ProvisioningCase{"FtpUserAndPassword", ppFTP, false, "ftp.lan", 2121, "", "anna", "pw", "cfg",
                         "ftp://anna:pw@ftp.lan:2121/cfg/"},
        ProvisioningCase{"FtpAnonymous", ppFTP, false, "ftp.lan", 21, "p", "", "pw", "", "ftp://ftp.lan:21/p"},
        ProvisioningCase{"HttpVelm", ppHTTP, true, "", 80, "", "", "", "cfg", "http://10.0.0.1:8080/tftpphone/cfg/"},
        ProvisioningCase{"HttpsVelm", ppHTTPS, true, "", 443, "", "", "", "", "https://10.0.0.1:443/httpsphone/"},
        ProvisioningCase{"HttpCustom", ppHTTP, false, "web.lan", 8000, "phones/", "", "", "cfg",
                         "http://web.lan:8000/phones/cfg/"}),
    [](const testing::TestParamInfo<ProvisioningCase>& i) { return std::string(i.param.name); });

TEST(TarnMUrls, ProvisioningItemsInBothFormats) {
  // Birch writes the old format with sections and Cherry the new one, so each expected text exists
  // twice.
  for (TTarnMModel model : {tmBirch, tmCherry}) {
    TTarnMProfileSettings p(model, "10.0.0.1", kPasswords);
    // With DHCP the phone learns the address from its DHCP option, so the option is switched on
    // and the server address is empty. The old format leaves it blank, the new one writes %NULL%.
    p.Provisioning.Protocol = ppDHCPHTTPS;
    const std::string dhcp = TTarnMProfileCfg(p).GenerateAutoConfig();
    // A fixed protocol turns the option off again and fills in the system's address.
    p.Provisioning.Protocol = ppHTTPS;
    p.Provisioning.CNValidation = true;
    const std::string https = TTarnMProfileCfg(p).GenerateAutoConfig();
    if (model == tmBirch) {
      EXPECT_NE(dhcp.find("[ cfg:/phone/config/system.ini,reboot=1 ]\nAutoProvision.url_priority = 0\n"
                          "AutoProvision.listUserOptions = 176\nAutoProvision.nUserOptionsType = 1\n"
                          "AutoProvision.strServerURL = \nhttps.CNValidation = 0\n"),
                std::string::npos)
          << dhcp;
      EXPECT_NE(https.find("AutoProvision.strServerURL = https://10.0.0.1:443/httpsphone/\nhttps.CNValidation = 1\n"),
                std::string::npos);
    } else {
      EXPECT_NE(dhcp.find("auto_provision.dhcp_option.enable = 1\nauto_provision.dhcp_option.list_user_options = 176\n"
                          "auto_provision.server.url = %NULL%\n"),
                std::string::npos)
          << dhcp;
      // The name check goes to the model's section: the user file for TarnM Cherry.
      EXPECT_NE(https.find("auto_provision.dhcp_option.enable = 0\nauto_provision.server.url = "
                           "https://10.0.0.1:443/httpsphone/\nlocal_time"),
                std::string::npos);
      EXPECT_NE(https.find("security.cn_validation = 1\nlang.gui"), std::string::npos);
    }
  }
}

// ---- firmware file order ----

TEST(TarnMFirmwareFiles, SectionsCompareByLengthThenText) {
  // Names are compared section by section between the dots. The shorter section comes first
  // whatever its digits are, so 9 sorts before 10 and 7 before 61. Equal lengths compare as text,
  // as with a and b. A name that runs out of sections comes first, and even an empty extra section
  // counts, so "a." follows "a".
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"60.61.9", "60.61.10", -1}, {"60.61", "60.61.1", -1}, {"60.61.1", "60.61", 1},
      {"60.61.10", "60.61.10", 0}, {"60.61.a", "60.61.b", -1}, {"60.7.0", "60.61.0", -1},
      {"", "", 0},                 {"a.", "a", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ROMFileCompare(c.a, c.b), c.order) << c.a << " / " << c.b;
    // Swapping the names must turn the sign round. Sorting with this comparison depends on that.
    EXPECT_EQ(ROMFileCompare(c.b, c.a), -c.order) << c.b << " / " << c.a;
  }
  std::vector<std::string> files{"60.61.10.rom", "60.61.9.rom", "60.7.2.rom", "60.61.9"};
  // This overload takes positions in the list: the first name has 10 where the second has 9, so it
  // comes later.
  EXPECT_EQ(ROMFileCompare(files, 0, 1), 1);
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return ROMFileCompare(a, b) < 0; });
  // 60.61.9 stands before 60.61.9.rom because it has one section fewer, and 60.7.2.rom leads
  // because 7 is shorter than 61.
  EXPECT_EQ(files, (std::vector<std::string>{"60.7.2.rom", "60.61.9", "60.61.9.rom", "60.61.10.rom"}));
}

// ---- codecs ----

TEST(TarnMCodecs, DisabledCodecsGoLastAndEnabledOnesAreRenumbered) {
  TTarnMProfileSettings p(tmCherry, "10.0.0.1", kPasswords);
  ASSERT_EQ(p.Codecs.VisibleCount(), 4);
  // G722 is disabled at the start. It has priority 0 and stands last, behind the enabled codecs
  // numbered 1 to 3.
  const TVoiceCodecType order[4] = {vcG711Mu, vcG711A, vcG729A, vcG722};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.Codecs.VisibleItems(i).CodecType, order[i]);
    EXPECT_EQ(p.Codecs.VisibleItems(i).Priority, i < 3 ? i + 1 : 0);
  }
  // Enabling takes the next priority after the highest; renumbering closes the gaps.
  p.Codecs.VisibleItems(3).SetDisabled(false);
  EXPECT_EQ(p.Codecs.VisibleItems(3).Priority, 4);
  p.Codecs.VisibleItems(0).SetDisabled(true);
  // Before this call the priorities are 0, 2, 3 and 4. Sorting moves G711Mu with its 0 to the end,
  // and the others become 1, 2 and 3. Without the call the gap and the old order would remain.
  p.Codecs.AdjustPriorities();
  const TVoiceCodecType after[4] = {vcG711A, vcG729A, vcG722, vcG711Mu};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.Codecs.VisibleItems(i).CodecType, after[i]);
    EXPECT_EQ(p.Codecs.VisibleItems(i).Priority, i < 3 ? i + 1 : 0);
  }
  // A copy is independent of its source.
  TVoiceCodecs copy = p.Codecs;
  copy.VisibleItems(0).Payload = 30;
  // The source still has its own payload, so the codecs are copied and not shared.
  EXPECT_EQ(p.Codecs.VisibleItems(0).Payload, 20);
  EXPECT_EQ(copy.VisibleCount(), 4);
  // Positions count visible codecs alone, so hiding one moves those after it forward. The source
  // keeps all four.
  copy.VisibleItems(1).SetVisible(false);
  EXPECT_EQ(copy.VisibleCount(), 3);
  EXPECT_EQ(p.Codecs.VisibleCount(), 4);
}
