// The TarnM settings in the settings tree: what is written reads back the same, the stored key
// lists, codecs and provisioning load by their rules, and stored sizes are not trusted.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KDBDataTree.h"
#include "TarnMConfigKdb.h"
#include "TarnMConfigManager.h"
#include "TarnMExpectedFiles.h"

namespace {

// Checks that profile and device settings survive the way into a settings tree, through text and
// back, and that they give the expected phone file. Most tests build a profile or key list, write
// or load it through a tree made from a short text, and compare fields or whole texts. One helper
// changes a profile in every group, so a value lost on the way shows as a difference from the
// defaults. The forms tests at the end compare the tree and file texts of all models with a
// recorded file, so any intended change of output needs that file recorded again.
const TTarnMPasswordDefaults kPasswords{"usrpw", "admpw"};

// Parses a literal into a tree of its own, which the caller owns. The text goes through Latin-1,
// so the literals must stay within that range. A text that does not parse is named in the failure
// message.
std::unique_ptr<TKDBDataTree> tree(const char* text) {
  std::unique_ptr<TKDBDataTree> t = TKDBDataTree::CreateNew(QString::fromLatin1(text));
  EXPECT_NE(t, nullptr) << text;
  return t;
}

// Writes into a fresh empty tree, so the text holds nothing but what the profile stores. Comparing
// two such texts therefore compares every stored value at once.
QString profile_text(const TTarnMProfileSettings& s) {
  const std::unique_ptr<TKDBDataTree> t = tree("");
  TarnMWriteProfile(t->Root(), s);
  return t->ToString();
}

// A profile whose every group differs from the defaults.
void change_everything(TTarnMProfileSettings& p) {
  p.StaticIP = true;
  p.PrimaryDNS = "127.0.145.8";
  p.SecondaryDNS = "127.0.145.9";
  p.SubnetMask = "255.255.0.0";
  p.DefaultGateway = "127.0.145.254";
  p.NTPServer = "ntp.lan";
  p.RTPDSCP = 40;
  p.SIPDSCP = 24;
  p.VideoDSCP = 30;
  p.VideoCalls = 1;
  p.Backlight = 300;
  p.EnableVLAN_LAN = p.EnableVLAN_PC = p.EnableLLDP = true;
  p.VLANId_LAN = 10;
  p.VLANCoS_LAN = 3;
  p.VLANId_PC = 20;
  p.VLANCoS_PC = 2;
  p.LLDPPacketInterval = 60;
  p.AutoAnswerIntercom = false;
  p.MuteIntercom = p.AllowPagingInterruption = p.DisableDND = p.KeyAlert = true;
  p.UserPassword = "user pw";
  p.AdminPassword = "admin=pw";
  p.MissedCallIndicator = false;
  p.DTMFInband = p.Srtp = true;
  p.EarlyMedia = false;
  p.CallWaitingTone = false;
  p.BlfSubscriptionPeriod = 600;
  p.Custom = "a = 1\nb = \"two\"\n";
  p.Regional.Language = 3;
  p.Regional.DialTone = 5;
  p.Regional.TimeFormat = 1;
  p.Regional.DateFormat = 4;
  p.Regional.VelmTimeZone = "Europe/Berlin";
  p.Regional.InternalRing = 3;
  p.Regional.ExternalRing = 4;
  p.ROMDownloadProtocol = dpHTTPS;
  p.ROMUseVelm = false;
  p.ROMCustomUrl = "fw.lan/48.rom";
  p.ROMVelmFileName = "48.1.rom";
  p.ROMVelmIP = "127.0.145.3";
  p.Provisioning.Protocol = ppFTP;
  p.Provisioning.UseVelmServer = false;
  p.Provisioning.CustomServer = "ftp.lan";
  p.Provisioning.Port = 2121;
  p.Provisioning.Path = "cfg";
  p.Provisioning.User = "anna";
  p.Provisioning.Password = "secret";
  p.Provisioning.VelmIP = "127.0.145.4";
  // The numbers here are positions in the current order, not codec types. With the order G711Mu,
  // G711A, G729A, G722, this turns G711Mu off and G722 on, and gives G711A the payload 30.
  p.Codecs.VisibleItems(0).SetDisabled(true);
  p.Codecs.VisibleItems(3).SetDisabled(false);
  p.Codecs.VisibleItems(1).Payload = 30;
  p.Codecs.VisibleItems(2).MaxJit = 200;
  // Moves the disabled codec to the end, so G711A comes first. Checks made after this call must
  // use the new positions.
  p.Codecs.AdjustPriorities();
  if (p.Lines.size() < 2) p.AddLine();
  TRegistrationLine& l = p.Lines[1];
  l.Source = asSpecified;
  l.SIPTransport = astTLS;
  l.Expires = 600;
  l.VoiceMail = "*97";
  l.UDPKeepAlive = true;
  l.UDPKeepAliveTime = 30;
  // The fields are source, port and host. Each of the five addresses has its own port and host, so
  // two that are mixed up in the tree cannot pass for each other.
  l.Registrar = {asSpecified, 5061, "reg.lan"};
  l.BackupRegistrar = {asSpecified, 5062, "backup.lan"};
  l.OutboundProxy = {asDNS, 5063, "proxy.lan"};
  l.SIPProxy = {asSpecified, 5064, "sip.lan"};
  l.BackupSIPProxy = {asDomain, 5065, "backup-sip.lan"};
  // A predefined set is rebuilt when it is loaded, which would drop the key changed below. The
  // custom set keeps the stored keys.
  p.Keys.PhoneKeys.SetPredefinedKeySet(pksCustom);
  // A phone with fewer than eight keys has its last key changed instead: with 6 keys the index is
  // 5.
  const int key = std::min(7, p.Keys.PhoneKeys.Count() - 1);
  p.Keys.PhoneKeys.Keys(key).SetKey(ktLogin);
  p.Keys.PhoneKeys.Keys(key).Value = "5.12";
  p.Keys.PhoneKeys.Keys(key).KeyLabel = "Sales";
  p.Keys.PhoneKeys.Keys(key).Line = 2;
  // Models with fewer than two modules end here, so changes meant for every model belong above
  // this line.
  if (p.Keys.ExpansionModules.Count() < 2) return;
  TExpansionModule& m = p.Keys.ExpansionModules.Modules(1);
  m.Enabled = true;
  // The phone key above is a login key, so this paging key on an enabled module is what lets a
  // reader find one in the changed profile.
  m.Keys.Keys(3).SetKey(ktPaging);
  m.Keys.Keys(3).KeyLabel = "All";
}

}  // namespace

TEST(TarnMSettingsTree, ProfileReadsBackWhatItWrote) {
  for (TTarnMModel model : {tmCherry, tmDogwood, trSpruce}) {
    TTarnMProfileSettings p(model, "127.0.145.1", kPasswords);
    change_everything(p);
    const QString text = profile_text(p);
    const std::unique_ptr<TKDBDataTree> t = tree(text.toLatin1().constData());
    // Starts from the defaults with the same model and address, so a field that reading leaves out
    // keeps its default and differs from p.
    TTarnMProfileSettings q(model, "127.0.145.1", kPasswords);
    // False would mean that the tree was taken for a new profile and its values were skipped,
    // which makes all later checks pointless.
    ASSERT_TRUE(TarnMReadProfile(t->Root(), q));
    // Values are stored trimmed; a new-format text written now carries version 1 and is not
    // commented out.
    EXPECT_EQ(q.Custom, "a = 1\nb = \"two\"");
    EXPECT_EQ(q.CustomVersion, p.NewFormat() ? 1 : 0);
    // The version was checked just above and may differ from that of p, so it is made equal before
    // the whole texts are compared.
    q.CustomVersion = p.CustomVersion;
    // Writing again must give the same text. This finds values lost in reading, but a value that
    // is never written is missing from both texts, which is why single fields are checked as well.
    EXPECT_EQ(profile_text(q), text) << model;
    EXPECT_EQ(TTarnMProfileCfg(q).GenerateAutoConfig(true), TTarnMProfileCfg(p).GenerateAutoConfig(true)) << model;
    // Fields the phone file does not show.
    EXPECT_FALSE(q.AutoAnswerIntercom);
    EXPECT_EQ(q.Provisioning.Password, "secret");
    EXPECT_EQ(q.Provisioning.Port, 2121);
    EXPECT_EQ(q.Regional.VelmTimeZone, "Europe/Berlin");
    EXPECT_EQ(q.ROMCustomUrl, "fw.lan/48.rom");
    EXPECT_FALSE(q.ROMUseVelm);
    // This is G711A, which stood at position 1 when it got its payload and moved to the front once
    // G711Mu was disabled.
    EXPECT_EQ(q.Codecs.VisibleItems(0).Payload, 30);
    EXPECT_TRUE(q.Keys.ExpansionModules.Modules(1).Enabled);
    EXPECT_TRUE(q.Keys.HasPagingKey());
    // Relies on index 7 being the key that was changed, so a model added to this loop needs at
    // least eight phone keys.
    EXPECT_EQ(q.Keys.PhoneKeys.Keys(7).Value, "5.12");
    // The SIP proxies a stored profile names stay with it.
    EXPECT_TRUE(text.contains(QStringLiteral("Address_SIPProxy_Host_1 = \"sip.lan\"")) ||
                text.contains(QStringLiteral("Address_SIPProxy_Host_1 = sip.lan")))
        << text.toStdString();
    EXPECT_EQ(q.Lines[1].SIPProxy.Host, "sip.lan");
    EXPECT_EQ(q.Lines[1].SIPProxy.Port, 5064);
    EXPECT_EQ(q.Lines[1].BackupSIPProxy.Source, asDomain);
    EXPECT_EQ(q.Lines[1].BackupSIPProxy.Host, "backup-sip.lan");
    EXPECT_EQ(q.Lines[0].SIPProxy.Source, asNone);
  }
}

TEST(TarnMSettingsTree, DeviceReadsBackLinesKeysAndCustomText) {
  TTarnMProfileSettings p(tmCherry, "127.0.145.1", kPasswords);
  p.Lines[2].Source = asVelm;
  TTarnMDeviceSettings d(p);
  d.Lines.SetCount(static_cast<int>(p.Lines.size()));
  d.Lines[0] = {"Desk", "pw0", "auth0", "300", true};
  d.Lines[2] = {"Third", "pw2", "auth2", "302", true};
  d.Custom = "linekey.1.label = mine";
  d.Keys.PhoneKeys.Keys(4).SetKey(ktSpeedDial);
  d.Keys.PhoneKeys.Keys(4).Value = "0221";
  // Marks the key as the device's own, which protects it when the profile's keys are taken over
  // further down.
  d.Keys.PhoneKeys.Keys(4).Overriden = true;
  d.Keys.PhoneKeys.SetPredefinedKeySet(pksCustom);
  const std::unique_ptr<TKDBDataTree> t = tree("");
  TarnMWriteDevice(t->Root(), d);
  const QString text = t->ToString();
  // Tree keys count lines from 0, so the ending 1 stands for Lines[1], the line left disabled.
  EXPECT_FALSE(text.contains(QStringLiteral("LineDeviceId_1")));  // a disabled line keeps nothing

  const std::unique_ptr<TKDBDataTree> back = tree(text.toLatin1().constData());
  TTarnMDeviceSettings e(p);
  TarnMReadDevice(back->Root(), e);
  ASSERT_EQ(e.Lines.size(), p.Lines.size());
  EXPECT_TRUE(e.Lines[0].Enabled);
  EXPECT_FALSE(e.Lines[1].Enabled);
  EXPECT_TRUE(e.Lines[2].Enabled);
  EXPECT_EQ(e.Lines[2].DeviceId, "302");
  EXPECT_EQ(e.Lines[2].Password, "pw2");
  EXPECT_EQ(e.Lines[0].UserAuth, "auth0");
  EXPECT_EQ(e.Custom, d.Custom);
  EXPECT_EQ(e.CustomVersion, 1);
  // The device's own key survives taking the profile's keys; the others follow the profile.
  p.Keys.PhoneKeys.SetPredefinedKeySet(pks3);
  // Keys without the mark are replaced by those of set 3, where the third key is none. The fifth
  // key carries the mark and stays a speed dial.
  e.Keys.OverrideKeys(p.Keys);
  EXPECT_EQ(e.Keys.PhoneKeys.Keys(4).KeyType, ktSpeedDial);
  EXPECT_EQ(e.Keys.PhoneKeys.Keys(2).KeyType, ktNone);
  EXPECT_EQ(e.Keys.PhoneKeys.Count(), TarnMModelInfo(tmCherry).KeyCount);
}

// One row is a stored tree text with the set and key types expected after loading. The name
// becomes part of the test name, so it must be unique and made of letters, digits or underscores.
struct KeyTreeCase {
  const char* name;
  const char* tree;
  TPredefinedKeySetType set;
  TTarnMKeyType first;  // the type of key 1 after loading
  TTarnMKeyType third;
};

class TarnMKeyTree : public testing::TestWithParam<KeyTreeCase> {};

TEST_P(TarnMKeyTree, LoadFollowsTheStoredSet) {
  const KeyTreeCase& c = GetParam();
  // The list starts with set 1, whose first three keys are line keys. Rows that expect pks1 with
  // two line keys therefore show that loading left the current set alone.
  TTarnMKeySettings keys(nullptr, true, 6);  // set 1
  keys.SetModules(2, emReed);
  const std::unique_ptr<TKDBDataTree> t = tree(c.tree);
  TarnMLoadKeys(t->Root(), keys, true);
  // A stored custom list can be shorter than the phone's: one row holds a single key. Filling up
  // to six lets the third key be read, and the added keys are of type none.
  keys.PhoneKeys.SetCount(6);
  EXPECT_EQ(keys.PhoneKeys.PredefinedKeySet(), c.set);
  EXPECT_EQ(keys.PhoneKeys.Keys(0).KeyType, c.first);
  EXPECT_EQ(keys.PhoneKeys.Keys(2).KeyType, c.third);
}

// Type numbers in the tree are not those of the phone file: a speed dial is stored as 10 here but
// written to the phone as 13. In the custom row the numbers 10, 0 and 4 load as speed dial, none
// and login. A key array without a set name counts as custom.
INSTANTIATE_TEST_SUITE_P(
    Sets, TarnMKeyTree,
    testing::Values(
        KeyTreeCase{"NothingStored", "Model = x", pks1, ktLine, ktLine},
        KeyTreeCase{"OtherFields", "ProgrammableKeys = { Other = 1 }", pks1, ktLine, ktLine},
        // A predefined set is rebuilt; a "Keys" array beside it is ignored.
        KeyTreeCase{"SetTwoIgnoresKeys", "ProgrammableKeys = { PredefinedSet = \"set_2\", Keys[1] = { { Type = 10 } } }",
                    pks2, ktLine, ktPage},
        // Ids match exactly: another case leaves the current set.
        KeyTreeCase{"IdInOtherCase", "ProgrammableKeys = { PredefinedSet = \"SET_3\" }", pks1, ktLine, ktLine},
        KeyTreeCase{"Custom", "ProgrammableKeys = { PredefinedSet = \"set_custom\", Keys[3] = { { Type = 10 }, { Type = 0 }, { Type = 4 } } }",
                    pksCustom, ktSpeedDial, ktLogin},
        KeyTreeCase{"KeysWithoutSet", "ProgrammableKeys = { Keys[1] = { { Type = 11 } } }", pksCustom, ktPage, ktNone},
        // A type number outside the table is no key.
        KeyTreeCase{"UnknownType", "ProgrammableKeys = { Keys[1] = { { Type = 99 } } }", pksCustom, ktNone, ktNone}),
    [](const testing::TestParamInfo<KeyTreeCase>& i) { return std::string(i.param.name); });

TEST(TarnMSettingsTree, StoredSizesAreNotTrusted) {
  TTarnMKeySettings keys(nullptr, false, 6);
  keys.SetModules(2, emReed);
  // Both arrays claim two billion entries but hold one. Loading must limit the claimed size before
  // it makes room, and still take the entry that is there.
  const std::unique_ptr<TKDBDataTree> t =
      tree("ProgrammableKeys = { Keys[2000000000] = { { Type = 3 } }, ExpansionModules[2000000000] = { { Enabled = 1 } } }");
  TarnMLoadKeys(t->Root(), keys, false);
  EXPECT_LE(keys.PhoneKeys.Count(), 256);
  EXPECT_EQ(keys.PhoneKeys.Keys(0).KeyType, ktLine);
  EXPECT_LE(keys.ExpansionModules.Count(), 16);
  EXPECT_TRUE(keys.ExpansionModules.Modules(0).Enabled);
}

TEST(TarnMSettingsTree, ModulesTakeTheListTypeAndTheirKeyCount) {
  TTarnMKeySettings keys(nullptr, false, 6);
  // Starts with three Sedge modules, while the tree holds two with other type numbers. The stored
  // count wins, but the type comes from the list.
  keys.SetModules(3, emSedge);
  const std::unique_ptr<TKDBDataTree> t = tree(
      "ProgrammableKeys = { ExpansionModules[2] = { { ModuleType = 0, Enabled = 1, Keys[2] = { { Type = 0 }, { Type = 10, Label = \"R\" } } }, "
      "{ ModuleType = 2, Enabled = 0 } } }");
  TarnMLoadKeys(t->Root(), keys, false);
  // The modules are read by index below, so a wrong count has to stop the test here.
  ASSERT_EQ(keys.ExpansionModules.Count(), 2);
  const TExpansionModule& first = keys.ExpansionModules.Modules(0);
  EXPECT_EQ(first.Model(), emSedge);
  // Two keys are stored for this module, yet it ends up with the full 60 of its type.
  EXPECT_EQ(first.KeyCount(), 60);
  EXPECT_TRUE(first.Enabled);
  EXPECT_EQ(first.Keys.Keys(0).KeyType, ktSpeedDial);  // key 1 repeats key 2 on a Sedge module
  EXPECT_EQ(first.Keys.Keys(0).KeyLabel, "R");
  EXPECT_FALSE(keys.ExpansionModules.Modules(1).Enabled);
}

TEST(TarnMSettingsTree, CodecsAndProvisioningLoadWithTheirDefaults) {
  TTarnMProfileSettings p(tmCherry, "127.0.145.1", kPasswords);
  const std::unique_ptr<TKDBDataTree> t = tree(
      "VoiceCodecs = { G722 = { Enabled = 1 }, G711Mu = { Enabled = 0, Payload = 30 }, G711A = { Enabled = 2 }, "
      "G729A = { Enabled = 5, JitterBufferMin = 20, JitterBufferMax = 200 } }");
  EXPECT_TRUE(p.Codecs.LoadFromKdb(t->Root()));
  // The stored Enabled number is the priority and 0 means off. The values 1, 2, 5 and 0 sort to
  // G722, G711A, G729A and G711Mu, and the gap before 5 closes, giving 1, 2, 3 and 0.
  const TVoiceCodecType order[4] = {vcG722, vcG711A, vcG729A, vcG711Mu};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.Codecs.VisibleItems(i).CodecType, order[i]);
    EXPECT_EQ(p.Codecs.VisibleItems(i).Priority, i < 3 ? i + 1 : 0);
  }
  // G722 was stored without a payload, so it keeps the default of 20.
  EXPECT_EQ(p.Codecs.VisibleItems(0).Payload, 20);
  EXPECT_EQ(p.Codecs.VisibleItems(2).MinJit, 20);
  EXPECT_EQ(p.Codecs.VisibleItems(2).MaxJit, 200);
  EXPECT_EQ(p.Codecs.VisibleItems(3).Payload, 30);

  // Without the section the priorities are still renumbered.
  p.Codecs.VisibleItems(0).Priority = 7;
  // The temporary tree lives until the end of this statement, which is long enough for the load
  // but not for keeping the root.
  EXPECT_FALSE(p.Codecs.LoadFromKdb(tree("")->Root()));
  // The number alone is checked, not which codec leads the list after the 7 is sorted in.
  EXPECT_EQ(p.Codecs.VisibleItems(0).Priority, 1);

  TProfileProvisioningKdb prov;
  // A marker value: a missing section must leave the object untouched, while a section that exists
  // overwrites it, as the next load shows.
  prov.CustomServer = "kept";
  EXPECT_FALSE(prov.LoadFromKdb(tree("")->Root()));
  EXPECT_EQ(prov.CustomServer, "kept");
  EXPECT_TRUE(prov.LoadFromKdb(tree("ProvisioningServer = { Protocol = 9, Server = \"s\" }")->Root()));
  EXPECT_EQ(prov.Protocol, ppDHCP);  // outside the table
  EXPECT_EQ(prov.CustomServer, "s");
  EXPECT_FALSE(prov.UseVelmServer);  // missing values read empty
  EXPECT_EQ(prov.Port, 0);
}

TEST(TarnMSettingsTree, NewProfileTakesEveryDefault) {
  TTarnMProfileSettings p(tmCherry, "127.0.145.1", kPasswords);
  const std::unique_ptr<TKDBDataTree> t =
      tree("NetworkUseStaticIP = 1, ROMDownloadProtocol = 2, ProvisioningServer = { Protocol = 3 }");
  // False says that the tree holds no stored profile. The static address, protocol and
  // provisioning values in it are then ignored as a whole, not merged.
  EXPECT_FALSE(TarnMReadProfile(t->Root(), p));
  EXPECT_FALSE(p.StaticIP);
  EXPECT_EQ(p.ROMDownloadProtocol, dpNone);
  EXPECT_EQ(p.Provisioning.Protocol, ppDHCP);
  // Both addresses come from the one given to the constructor, so they hold even though nothing
  // was read.
  EXPECT_EQ(p.Provisioning.VelmIP, "127.0.145.1");
  EXPECT_EQ(p.ROMVelmIP, "127.0.145.1");
}

// Both outside forms of every model, for the defaults and for a profile and device that differ
// from them everywhere, exactly as stored and as sent to the phone. TARNM_WRITE_FORMS=<file>
// records the texts of the code under test there.
TEST(TarnMSettingsForms, EveryModelWritesTheRecordedTexts) {
  // Collects the texts in model order, defaults before changed. The recorded file depends on this
  // order, so a new model or a reordered enum changes it.
  std::string all;
  for (int m = 0; m < kTarnMModelCount; ++m) {
    const TTarnMModel model = static_cast<TTarnMModel>(m);
    for (bool changed : {false, true}) {
      TTarnMProfileSettings p(model, "127.0.145.1", kPasswords);
      // Files in the old format are divided into sections, so custom text needs a section header
      // there. The new format has none.
      const char* section = p.NewFormat() ? "" : "[cfg:/phone/config/user.ini,reboot=0]\n";
      if (changed) {
        change_everything(p);
        // Must follow the call above, which sets Custom anew and would drop the header.
        p.Custom = section + p.Custom;
      }
      // The device is built from the profile, so all profile changes have to be made before this.
      TTarnMDeviceSettings d(p);
      d.Lines.SetCount(static_cast<int>(p.Lines.size()));
      // Device lines start disabled, and a disabled line stores nothing. Following the profile
      // brings the enabled lines into the recorded text.
      for (std::size_t i = 0; i < p.Lines.size(); ++i) d.Lines[i].Enabled = p.Lines[i].Enabled();
      if (changed) {
        d.Lines[0] = {"Desk", "pw0", "auth0", "300", true};
        d.Custom = std::string(section) + "device = 1";
        d.LanIP = "127.0.145.20";
        d.Keys.PhoneKeys.SetPredefinedKeySet(pksCustom);
        // Models with fewer than two phone keys have no second key to change.
        if (d.Keys.PhoneKeys.Count() > 1) {
          d.Keys.PhoneKeys.Keys(1).SetKey(ktSpeedDial);
          d.Keys.PhoneKeys.Keys(1).Value = "0221";
          d.Keys.PhoneKeys.Keys(1).Overriden = true;
        }
      }
      const std::unique_ptr<TKDBDataTree> pt = tree("");
      TarnMWriteProfile(pt->Root(), p);
      const std::unique_ptr<TKDBDataTree> dt = tree("");
      TarnMWriteDevice(dt->Root(), d);
      all += "==== " + std::to_string(m) + (changed ? " changed" : " defaults") + "\n";
      all += "-- profile tree\n" + pt->ToString().toStdString();
      all += "-- device tree\n" + dt->ToString().toStdString();
      all += "-- profile file\n" + TTarnMProfileCfg(p).GenerateAutoConfig(true);
      all += "-- device file\n" + TTarnMDeviceCfg(d).GenerateAutoConfig();
    }
  }
  // The texts are recorded before the comparison, so a failing run still leaves them. The
  // temporary stream closes at the end of its statement, before the expected file is read.
  if (const char* out = std::getenv("TARNM_WRITE_FORMS")) {
    std::ofstream(out, std::ios::binary) << all;
  }
  const std::string expected = expected_file("tarnm-forms.txt");
  // A missing file reads as empty text, so this separates a wrong path from a real difference.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(all, expected);
}

// Each form looks up only its own column: a parameter reaches the settings tree exactly when it
// has a tree key, and the phone file exactly when it has a file section.
TEST(TarnMSettingsForms, EachFormUsesOnlyItsOwnColumn) {
  for (int m : {int(tmAlder), int(tmCherry)}) {
    const TTarnMModel model = static_cast<TTarnMModel>(m);
    for (int i = 0; i < kTarnMParamCount; ++i) {
      const TTarnMParam param = static_cast<TTarnMParam>(i);
      const TTarnMParamInfo& info = TarnMParamInfo(param);
      // Each table entry must carry the id it is looked up by. An entry out of place would give a
      // parameter the keys of another one.
      ASSERT_EQ(info.id, param);
      // Profile, tree and file are new for each parameter. Otherwise an earlier value would make
      // the text non-empty and hide a parameter that writes nothing.
      TTarnMProfileSettings p(model, "127.0.145.1", kPasswords);
      TTarnMProfileKdb kdb(p);
      const std::unique_ptr<TKDBDataTree> t = tree("");
      // Loading ties the writer to this tree, so the value set next ends up in it.
      kdb.Load(t->Root());
      kdb.SetValue(param, " v ", {1, 2});
      const QString text = t->ToString();
      // The key is a C string, so a first character of zero means that the parameter has no place
      // in the tree.
      EXPECT_EQ(!text.isEmpty(), *info.kdb != 0) << i << " " << text.toStdString();
      if (*info.kdb) {
        EXPECT_EQ(kdb.GetValue(param, {1, 2}, "none"), "v") << i;  // kept trimmed
        // A key with a placeholder differs for other arguments and must find nothing there. A
        // fixed key would return the same value for any arguments, so it is left out.
        if (std::string(info.kdb).find('%') != std::string::npos)
          EXPECT_EQ(kdb.GetValue(param, {3, 4}, "none"), "none") << i;
      }

      TTarnMCfgFile file;
      TarnMSetCfgValue(file, model, param, "v", {1, 2});
      EXPECT_EQ(!file.GetBody(TarnMNewFormat(model)).empty(), info.section != tsNone) << i;
    }
  }
}

TEST(TarnMSettingsForms, AddressKeysNameTheKindAndTheLine) {
  // Arguments fill the placeholders from left to right, text and numbers alike: first the kind of
  // address, then the line.
  EXPECT_EQ(TarnMFillKey(TarnMParamInfo(tpAddressHost).kdb, {"BackupSIPProxy", 2}), "Address_BackupSIPProxy_Host_2");
  EXPECT_EQ(TarnMFillKey(TarnMParamInfo(tpTransportNew).cfg, {3}), "account.3.sip_server.1.transport_type");
  EXPECT_EQ(TarnMFillKey("a%d.%s.%d", {1}), "a1.%s.%d");  // fields without an argument stay
}
