// DP_VendorPolycom without files: the XML path helper, the settings model, the stores of the
// settings tree and of both formats, the profile checks and the device's lines.
#include <gtest/gtest.h>

#include "PolycomTestSupport.h"

namespace {

// ---- XML path helper ----

TEST(PolycomXml, KeysCreateReadAndDelete) {
  TPolycomXml x;
  x.SetValue(QStringLiteral("/sip/device/device.set"), QStringLiteral("1"));
  EXPECT_EQ(x.Root(), QStringLiteral("sip"));
  EXPECT_EQ(x.Body(), QStringLiteral("<sip>\n  <device device.set=\"1\"/>\n</sip>"));
  // Reading creates nothing; a missing attribute or element gives the default.
  EXPECT_EQ(x.GetValue(QStringLiteral("/sip/device/device.other"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(x.GetValue(QStringLiteral("/sip/a/b/c"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(x.Body().count(QStringLiteral("<a")), 0);
  // An empty value is an empty attribute, not a missing one.
  x.SetValue(QStringLiteral("/sip/device/device.empty"), QString());
  EXPECT_EQ(x.GetValue(QStringLiteral("/sip/device/device.empty"), QStringLiteral("d")), QString());
  // Deleting the last attributes removes the element but not its now empty parent.
  x.SetValue(QStringLiteral("/sip/a/b/c.x"), QStringLiteral("1"));
  x.DeleteKey(QStringLiteral("/sip/a/b/c.x"));
  EXPECT_TRUE(x.Body().contains(QStringLiteral("<a/>"))) << x.Body().toStdString();
  x.Cleanup();
  EXPECT_FALSE(x.Body().contains(QStringLiteral("<a"))) << x.Body().toStdString();
  x.DeleteNode(QStringLiteral("/sip/device/"));
  EXPECT_EQ(x.Body(), QStringLiteral("<sip/>"));
  EXPECT_EQ(TPolycomXml::FormatKey(QStringLiteral("/phone1/reg/reg.x.label"), 3), QStringLiteral("/phone1/reg/reg.3.label"));
  EXPECT_EQ(TPolycomXml::FormatKey(QStringLiteral("/phone1/reg/reg.X.label"), 3), QStringLiteral("/phone1/reg/reg.3.label"));
  EXPECT_EQ(TPolycomXml::GetRootElement(QStringLiteral("/sip/voice/x")), QStringLiteral("sip"));
  EXPECT_THROW(TPolycomXml::GetRootElement(QStringLiteral("/sip")), std::logic_error);
}

TEST(PolycomXml, MergeAndInvalidBodies) {
  TPolycomXml x(QStringLiteral("<sip><a x=\"1\"/></sip>"));
  EXPECT_TRUE(x.MergeBody(QString()));
  EXPECT_FALSE(x.MergeBody(QStringLiteral("<phone1 y=\"2\"/>")));
  EXPECT_EQ(x.Body(), QStringLiteral("<sip>\n  <a x=\"1\"/>\n</sip>"));
  EXPECT_TRUE(x.MergeBody(QStringLiteral("<sip xmlns:p=\"u\"><a x=\"3\" p:z=\"9\"/><b y=\"4\"/></sip>")));
  EXPECT_EQ(x.GetValue(QStringLiteral("/sip/a/x")), QStringLiteral("3"));
  EXPECT_EQ(x.GetValue(QStringLiteral("/sip/b/y")), QStringLiteral("4"));
  EXPECT_FALSE(x.Body().contains(QStringLiteral("p:z")));
  // An unparsable body is kept as typed (trimmed); keys still work on the document.
  x.SetBody(QStringLiteral("  <sip><broken  "));
  EXPECT_FALSE(x.IsXmlValid());
  EXPECT_EQ(x.Body(), QStringLiteral("<sip><broken"));
  EXPECT_EQ(x.GetValue(QStringLiteral("/sip/a/x")), QStringLiteral("3"));
  x.ClearInvalidBody();
  EXPECT_TRUE(x.IsXmlValid());
  EXPECT_TRUE(TPolycomXml::IsXmlEmpty(QStringLiteral("  ")));
  EXPECT_TRUE(TPolycomXml::IsXmlEmpty(QStringLiteral("<unclosed")));
  EXPECT_FALSE(TPolycomXml::IsXmlEmpty(QStringLiteral("<sip/>")));
}

// Administrator texts never reach outside the text: no DTD, no entities, no network; too large
// texts are refused. Output is ASCII with character references.
TEST(PolycomXml, OutsideTextIsParsedSafely) {
  const QString cases[] = {
      QStringLiteral("<!DOCTYPE sip [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><sip a=\"&e;\"/>"),
      QStringLiteral("<!DOCTYPE sip SYSTEM \"http://127.0.0.1:9/x.dtd\"><sip/>"),
      QStringLiteral("<!DOCTYPE sip [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><sip x=\"&b;\"/>"),
      QStringLiteral("<sip a=\"&undefined;\"/>"),
      QStringLiteral("<sip/><phone1/>"),
      QStringLiteral("plain text"),
      QString::fromUtf8("<sip><reg reg.1\xc3\xa9.address=\"1\"/></sip>"),
      QString::fromUtf8("<sip xmlns:\xc3\xa9=\"u\"/>"),
  };
  for (const QString& c : cases) EXPECT_FALSE(TPolycomXml::VerifyXml(c)) << c.toStdString();
  const QString big = QStringLiteral("<sip a=\"") + QString(int(TPolycomXml::kMaxTextBytes), QLatin1Char('x')) +
                      QStringLiteral("\"/>");
  EXPECT_FALSE(TPolycomXml::VerifyXml(big));
  TPolycomXml x;
  x.SetValue(QStringLiteral("/sip/a/label"), QString::fromUtf8("Caf\xc3\xa9 <\"&\">\n"));
  const QString body = x.Body();
  for (QChar c : body) EXPECT_LT(c.unicode(), 128);
  TPolycomXml back(body);
  EXPECT_EQ(back.GetValue(QStringLiteral("/sip/a/label")), QString::fromUtf8("Caf\xc3\xa9 <\"&\">\n"));
}

// ---- settings model ----

TEST(PolycomModel, TableFacts) {
  TPolycomProfileSettings s;
  s.Model = plk_IP650;
  s.ExpansionSlots = 2;
  EXPECT_EQ(s.MaxLineNumber(), 30);
  s.Model = plk_vvx500;
  s.ExpansionSlots = 0;
  EXPECT_EQ(s.MaxLineNumber(), 12);
  EXPECT_EQ(PolycomModelInfo(plk_IP500).GetDefaultSipAppName(), QStringLiteral("sip.ld"));
  EXPECT_EQ(PolycomModelInfo(plk_IP650).GetDefaultSipAppName(), QStringLiteral("2345-12600-001.sip.ld"));
  EXPECT_EQ(ModelFromName(QStringLiteral("vvx 1500"), 0), plk_vvx1500);
  EXPECT_EQ(ModelFromName(QStringLiteral("nope"), 3), plk_IP321);
  EXPECT_EQ(PolycomModelNames().size(), 23);
  EXPECT_FALSE(LanguageSupported(plk_IP330, 1));
  EXPECT_TRUE(LanguageSupported(plk_IP650, 1));
  EXPECT_TRUE(LanguageSupported(plk_IP330, 19));
  EXPECT_TRUE(CodecSupported(plk_IP335, vcG722));
  EXPECT_FALSE(CodecSupported(plk_IP330, vcG722));
  EXPECT_FALSE(CodecSupported(plk_vvx500, vcG729A));
  const struct {
    const char* text;
    std::uint32_t value;
  } dscp[] = {{"AF41", 34}, {"EF", 46}, {"0", 0}, {"63", 63}, {"64", kPolyDscpUnset}, {"xyz", kPolyDscpUnset}};
  for (const auto& d : dscp) EXPECT_EQ(DscpFromText(QString::fromLatin1(d.text)), d.value) << d.text;
}

TEST(PolycomModel, RegistrationNumbers) {
  TRegistrationNumbers r;
  for (int n : {1, 2, 4}) r.AddRegNumber()->Number = n;
  TRegNumber* added = r.AddRegNumber();
  EXPECT_EQ(added->Number, 3);
  // Number 1 already uses the system's address.
  EXPECT_EQ(added->RegistrarSource, plrsDontReg);
  EXPECT_EQ(added->VoiceMailMode, QStringLiteral("contact"));

  const struct {
    std::vector<int> numbers;
    int outOfSeq, duplicate;
  } cases[] = {{{1, 3, 5}, 5, -1}, {{2}, 2, -1}, {{2, 3}, -1, -1}, {{1, 2, 2, 3, 3}, 3, 3}, {{1}, -1, -1}};
  for (const auto& c : cases) {
    TRegistrationNumbers list;
    for (int n : c.numbers) list.AddRegNumber()->Number = n;
    EXPECT_EQ(list.GetFirstOutOfSeqNumber(), c.outOfSeq) << c.numbers.size();
    EXPECT_EQ(list.GetFirstDuplicateNumber(), c.duplicate) << c.numbers.size();
  }
}

TEST(PolycomModel, CodecPriorities) {
  TPolycomVoiceCodecs c;
  const int priorities[] = {1, 0, 3, 5};
  for (int i = 0; i < 4; ++i) {
    TPolycomVoiceCodec* codec = c.Add(static_cast<TVoiceCodecType>(i));
    codec->SetVisible(true);
    codec->Priority = priorities[i];
  }
  c.AdjustPriorities();
  std::vector<int> got;
  for (int i = 0; i < c.VisibleCount(); ++i) got.push_back(c.VisibleItems(i)->Priority);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(c.VisibleItems(3)->CodecType, vcG711Mu);
  c.VisibleItems(3)->SetDisabled(false);
  EXPECT_EQ(c.VisibleItems(3)->Priority, 4);
  c.VisibleItems(0)->SetVisible(false);
  EXPECT_EQ(c.VisibleCount(), 3);
}

// ---- stores ----

class PolycomStores : public testing::Test {
 protected:
  void SetUp() override {
    AnswerPolycomSystem(servant);
    hp.ProfileID = 3;
  }
  std::unique_ptr<TPolycomProfileProxy> Stored() { return StoredProfileProxy<TPolycomProfileProxy>(hp, servant); }
  std::unique_ptr<TPolycomProfileProxy> Fresh() { return NewProfileProxy<TPolycomProfileProxy>(hp, servant); }
  // The generated text of the root in the profile's files.
  static QString Auto(TPolycomProfileProxy& p, const QString& root) {
    const TPolycomFileCollection c = p.GenerateConfigFiles();
    for (int i = 0; i < c.Count(); ++i)
      if (c.Items(i).Auto && c.Items(i).Name == root) return c.Items(i).Body;
    return QString();
  }
  THostServant servant;
  THostProfile hp;
};

// The proxy shows a conflict through its container only when it or the last one shown is not none:
// a first "none" says nothing, a none after an error clears it, a second none says nothing again.
TEST_F(PolycomStores, ConflictsReachTheContainerUnlessNoneFollowsNone) {
  struct Container : THostObject<IPluginFrameContainer> {
    std::vector<std::pair<int, QByteArray>> shown;
    bool PerformMessage(std::uint32_t, std::uintptr_t, std::uintptr_t*) override { return false; }
    void SetModified(bool) override {}
    void SetConflict(TConflictLevel l, TConflictKind, const char* m) override { shown.emplace_back(int(l), m); }

   protected:
    TGUID Iid() const override { return IID_IPluginFrameContainer; }
  } container;
  auto p = Stored();
  p->SetConflict(clvError, ckdLogical, QStringLiteral("without a container"));  // nowhere to go
  p->SetContainer(&container);
  const struct {
    TConflictLevel level;
    const char* message;
  } steps[] = {{clvNone, "none first"},
               {clvWarning, "caf\u00e9 warning"},
               {clvError, "error"},
               {clvNone, "cleared"},
               {clvNone, "none again"}};
  for (const auto& s : steps) p->SetConflict(s.level, ckdUserInput, QString::fromUtf8(s.message));
  const std::vector<std::pair<int, QByteArray>> want{
      {clvWarning, "caf\xe9 warning"}, {clvError, "error"}, {clvNone, "cleared"}};
  EXPECT_EQ(container.shown, want);
}

TEST_F(PolycomStores, NewProfileLoadsOneVelmRegistration) {
  auto p = Fresh();
  ASSERT_EQ(p->RegistrationNumbers().Count(), 1);
  const TRegNumber* r = p->RegistrationNumbers().Numbers(0);
  EXPECT_EQ(r->Number, 1);
  EXPECT_EQ(r->RegistrarSource, plrsExternalAddress);
  EXPECT_EQ(r->Expires, 3600);
  EXPECT_EQ(p->Settings().Model, plk_IP300);
  EXPECT_EQ(p->Settings().SipAppFileName, QStringLiteral("2345-11300-001.sip.ld"));
  EXPECT_EQ(DPNameText(p->DeviceType), QByteArray("Polycom"));
  EXPECT_EQ(p->Codecs, 7);
  EXPECT_EQ(Check(*p).level, dclNone) << Check(*p).message.toStdString();
}

TEST_F(PolycomStores, SettingsTreeRoundTrip) {
  auto p = Fresh();
  TPolycomProfileSettings& s = p->Settings();
  s.Model = plk_IP650;
  s.ExpansionSlots = 1;
  s.Language = QStringLiteral("German_Germany");
  s.RTPDSCP = 34;
  s.SNTPType = sntpFixed;
  s.SNTPAddress = QStringLiteral("10.0.0.9");
  s.PrimaryDNS = QStringLiteral("10.0.0.53");
  s.EnableVLAN = true;
  s.VLANID = 12;
  s.ProvServerAddressType = psaFixed;
  s.ProvServerAddress = QStringLiteral("prov.example");
  s.ProvProtocolType = pppFTP;
  s.ProvFTPUser = QStringLiteral("u");
  s.ProvFTPPassword = QStringLiteral("p");
  s.SetCustomSetting(QStringLiteral("sip"), QStringLiteral("<sip>\r\n <a b=\"c \\\"q\\\"\"/>\r\n</sip>"));
  TRegNumber* r2 = p->RegistrationNumbers().AddRegNumber();
  r2->RegistrarSource = plrsSpecifiedAddress;
  r2->Address = QStringLiteral("sip.example");
  r2->Port = 5070;
  r2->SIPTransport = psipTLS;
  p->FlushChanges();
  auto q = Stored();
  const TPolycomProfileSettings& t = q->Settings();
  EXPECT_EQ(t.Model, plk_IP650);
  EXPECT_EQ(t.ExpansionSlots, 1);
  EXPECT_EQ(t.Language, QStringLiteral("German_Germany"));
  EXPECT_EQ(t.RTPDSCP, 34u);
  EXPECT_EQ(t.SIPDSCP, kPolyDscpUnset);
  EXPECT_EQ(t.SNTPAddress, QStringLiteral("10.0.0.9"));
  EXPECT_EQ(t.PrimaryDNS, QStringLiteral("10.0.0.53"));
  EXPECT_EQ(t.VLANID, 12);
  EXPECT_EQ(t.ProvServerAddressType, psaFixed);
  EXPECT_EQ(t.ProvServerAddress, QStringLiteral("prov.example"));
  EXPECT_EQ(t.ProvFTPPassword, QStringLiteral("p"));
  EXPECT_EQ(t.CustomSetting(QStringLiteral("sip")), s.CustomSetting(QStringLiteral("sip")));
  ASSERT_EQ(t.RegistrationNumbers.Count(), 2);
  const TRegNumber* b = t.RegistrationNumbers.Numbers(1);
  EXPECT_EQ(b->RegistrarSource, plrsSpecifiedAddress);
  EXPECT_EQ(b->Address, QStringLiteral("sip.example"));
  EXPECT_EQ(b->Port, 5070);
  EXPECT_EQ(b->SIPTransport, psipTLS);
  EXPECT_EQ(t.RegistrationNumbers.Numbers(0)->VoiceMailExt, QStringLiteral("voice.mail"));
  EXPECT_EQ(hp.Version, 1u);
  EXPECT_TRUE(hp.UpdateDevicesRequired);  // the first save
}

// A "Do not Register" line keeps its source, so it and the lines after it load again.
TEST_F(PolycomStores, DoNotRegisterLineSurvivesASave) {
  auto p = Fresh();
  p->Settings().Model = plk_IP650;
  p->RegistrationNumbers().AddRegNumber();  // 2: Do not Register
  TRegNumber* r3 = p->RegistrationNumbers().AddRegNumber();
  r3->RegistrarSource = plrsDomain;
  r3->Address = QStringLiteral("example.org");
  p->FlushChanges();
  auto q = Stored();
  ASSERT_EQ(q->RegistrationNumbers().Count(), 3);
  EXPECT_EQ(q->RegistrationNumbers().Numbers(1)->RegistrarSource, plrsDontReg);
  EXPECT_EQ(q->RegistrationNumbers().Numbers(2)->Address, QStringLiteral("example.org"));
  // In the phone file the line has its voice-mail keys only.
  const QString phone = Auto(*q, QStringLiteral("phone1"));
  EXPECT_TRUE(phone.contains(QStringLiteral("msg.mwi.2.callBackMode")));
  EXPECT_FALSE(phone.contains(QStringLiteral("reg.2.")));
  EXPECT_TRUE(phone.contains(QStringLiteral("reg.3.server.1.address=\"example.org\"")));
}

// Registration 1 with a failover server gets the second server in place of its outbound proxy;
// without failover the outbound proxy is written again.
TEST_F(PolycomStores, FailoverServerTakesThePlaceOfTheOutboundProxy) {
  Fresh()->FlushChanges();
  {
    auto p = Stored();
    TRegNumber* r = p->RegistrationNumbers().Numbers(0);
    r->OutboundProxy.Source = obpsSpecifiedAddress;
    r->OutboundProxy.Address = QStringLiteral("proxy.example");
    r->OutboundProxy.Port = 5099;
    p->FlushChanges();
    EXPECT_TRUE(Auto(*Stored(), QStringLiteral("phone1")).contains(QStringLiteral("reg.1.outboundProxy.address=\"proxy.example\"")));
  }
  hp.FailoverSIPIP = QStringLiteral("10.9.9.9");
  hp.FailoverSIPPort = 5080;
  auto p = Stored();
  ASSERT_TRUE(p->RegistrationNumbers().Numbers(0)->Failover);
  p->FlushChanges();
  const QString phone = Auto(*Stored(), QStringLiteral("phone1"));
  EXPECT_TRUE(phone.contains(QStringLiteral("reg.1.server.2.address=\"10.9.9.9\"")));
  EXPECT_TRUE(phone.contains(QStringLiteral("reg.1.server.2.transport=\"UDPOnly\"")));
  EXPECT_FALSE(phone.contains(QStringLiteral("reg.1.outboundProxy."))) << phone.toStdString();
}

TEST_F(PolycomStores, StoredVersionIsClampedToTheKnownFormats) {
  for (const char* stored : {"7", "-3", "x"}) {
    hp.Custom = QByteArray("Version = ") + stored;
    auto p = Stored();
    const auto v = p->Settings().Version;
    EXPECT_TRUE(v == psv20 || v == psv33) << stored;
    EXPECT_NO_THROW(p->GenerateConfigFiles()) << stored;
  }
  hp.Custom = "Version = 9";
  EXPECT_EQ(Stored()->Settings().Version, psv33);
}

TEST_F(PolycomStores, Format33Keys) {
  auto p = Fresh();
  p->Settings().Version = psv33;
  p->Settings().Model = plk_IP650;
  p->Settings().LocalUserPassword = QStringLiteral("1234");
  p->Settings().SRTP = true;
  const TPolycomFileCollection c = p->GenerateConfigFiles();
  ASSERT_EQ(c.Count(), 4);
  EXPECT_EQ(c.Items(0).Name, QStringLiteral("polycomConfig"));
  EXPECT_FALSE(c.Items(0).Auto);
  EXPECT_EQ(c.Items(2).Name, QStringLiteral("sip"));
  TPolycomXml config(c.Items(1).Body);
  EXPECT_EQ(config.GetValue(QStringLiteral("/polycomConfig/device/device.auth.localUserPassword")), QStringLiteral("1234"));
  EXPECT_EQ(config.GetValue(QStringLiteral("/polycomConfig/device/device.auth.localUserPassword.set")), QStringLiteral("1"));
  EXPECT_EQ(config.GetValue(QStringLiteral("/polycomConfig/bitmap/bitmap.idleDisplay/bitmap.idleDisplay.name")),
            QStringLiteral("Polycom_Images/209x109.bmp"));
  EXPECT_EQ(config.GetValue(QStringLiteral("/polycomConfig/voice/codecs/codecPref/voice.codecPref.G711_Mu")), QStringLiteral("1"));
  for (int i = 0; i < c.Count(); ++i) EXPECT_FALSE(c.Items(i).Body.contains(QStringLiteral("vedavo"))) << i;
  TPolycomXml sip(c.Items(3).Body);
  EXPECT_EQ(sip.GetValue(QStringLiteral("/sip/sec/sec.srtp/sec.srtp.enable")), QStringLiteral("1"));
  EXPECT_EQ(sip.GetValue(QStringLiteral("/sip/sec/sec.srtp/sec.srtp.offer")), QStringLiteral("1"));
  EXPECT_EQ(sip.GetValue(QStringLiteral("/sip/sec/sec.srtp/sec.srtp.require")), QStringLiteral("0"));
}

TEST_F(PolycomStores, ProvisioningCredentialsOnlyForFTP) {
  for (TProvProtocolTypeEnum protocol : {pppFTP, pppTFTP, pppHTTP}) {
    auto p = Fresh();
    p->Settings().ProvProtocolType = protocol;
    p->Settings().ProvFTPUser = QStringLiteral("user");
    p->Settings().ProvFTPPassword = QStringLiteral("secret");
    const QString sip = Auto(*p, QStringLiteral("sip"));
    const bool ftp = protocol == pppFTP;
    EXPECT_EQ(sip.contains(QStringLiteral("device.prov.user=\"user\"")), ftp) << protocol;
    EXPECT_EQ(sip.contains(QStringLiteral("device.prov.password=\"secret\"")), ftp) << protocol;
    EXPECT_EQ(sip.contains(QStringLiteral("device.prov.user.set=\"1\"")), ftp) << protocol;
  }
}

TEST_F(PolycomStores, LegacyProfileTextIsTakenApart) {
  hp.Custom =
      "<sip><device device.auth.localUserPassword=\"777\" device.auth.localUserPassword.set=\"1\"/>"
      "<localization><multilingual><language lcl.ml.lang=\"Klingon\"/></multilingual></localization>"
      "<QOS><IP><RTP qos.ip.rtp.dscp=\"AF41\"/></IP></QOS>"
      "<vedavo vedavo.phone.model=\"IP 650\"/><custom keep.me=\"yes\"/></sip>trailing"
      "__END_OF_SECTION__<phone1><reg reg.1.server.1.vedavo.registrar=\"2\" reg.1.server.1.address=\"example.org\""
      " reg.1.server.1.port=\"5070\" reg.1.label=\"x\"/></phone1>";
  auto p = Stored();
  const TPolycomProfileSettings& s = p->Settings();
  EXPECT_EQ(s.Model, plk_IP650);
  EXPECT_EQ(s.LocalUserPassword, QStringLiteral("777"));
  EXPECT_EQ(s.Language, QStringLiteral("English_United_States"));
  EXPECT_EQ(s.RTPDSCP, 34u);
  ASSERT_EQ(s.RegistrationNumbers.Count(), 1);
  EXPECT_EQ(s.RegistrationNumbers.Numbers(0)->RegistrarSource, plrsDomain);
  EXPECT_EQ(s.RegistrationNumbers.Numbers(0)->Address, QStringLiteral("example.org"));
  EXPECT_EQ(s.RegistrationNumbers.Numbers(0)->Port, 5070);
  const QString sipBlock = s.CustomSetting(QStringLiteral("sip"));
  EXPECT_TRUE(sipBlock.contains(QStringLiteral("keep.me=\"yes\""))) << sipBlock.toStdString();
  EXPECT_FALSE(sipBlock.contains(QStringLiteral("localUserPassword"))) << sipBlock.toStdString();
  EXPECT_FALSE(sipBlock.contains(QStringLiteral("vedavo"))) << sipBlock.toStdString();
  const QString phoneBlock = s.CustomSetting(QStringLiteral("phone1"));
  EXPECT_TRUE(phoneBlock.contains(QStringLiteral("reg.1.label"))) << phoneBlock.toStdString();
  EXPECT_FALSE(phoneBlock.contains(QStringLiteral("server.1.address"))) << phoneBlock.toStdString();
  // The next save stores the settings tree.
  p->FlushChanges();
  EXPECT_TRUE(hp.Custom.contains("Custom_sip")) << hp.Custom.toStdString();
  EXPECT_EQ(Stored()->Settings().LocalUserPassword, QStringLiteral("777"));
}

// Legacy texts that do not parse are kept as they were typed, reported for the administrator to
// mend, and stored again by the next save; a device's text likewise.
TEST_F(PolycomStores, LegacyTextsThatDoNotParseAreKept) {
  const QString brokenSip = QStringLiteral("<sip><device device.set=\"1\"><oops></sip>");
  hp.Custom = (brokenSip + QStringLiteral("__END_OF_SECTION__<phone1><reg reg.1.label=\"x\"/></phone1>")).toUtf8();
  auto p = Stored();
  EXPECT_EQ(p->Settings().CustomSetting(QStringLiteral("sip")), brokenSip);
  EXPECT_EQ(Check(*p).message, QStringLiteral("sip.cfg: XML is invalid."));
  p->FlushChanges();
  auto again = Stored();
  EXPECT_EQ(again->Settings().CustomSetting(QStringLiteral("sip")), brokenSip) << hp.Custom.toStdString();

  hp.Custom = "<phone1><reg reg.1.label=\"x\"/></phone1>";
  auto profile = Stored();
  profile->FlushChanges();
  THostDevice hd;
  const QString brokenDevice = QStringLiteral("<phone1><reg reg.1.address=\"201\"><open></phone1>");
  hd.Custom = brokenDevice.toUtf8();
  auto d = DeviceProxy<TPolycomDeviceProxy>(hd, servant, Stored());
  EXPECT_EQ(d->Settings().Custom, brokenDevice);
  d->FlushChanges();
  auto d2 = DeviceProxy<TPolycomDeviceProxy>(hd, servant, Stored());
  EXPECT_EQ(d2->Settings().Custom, brokenDevice) << hd.Custom.toStdString();
}

// ---- checks ----

TEST_F(PolycomStores, ProfileChecks) {
  struct Case {
    const char* name;
    std::function<void(TPolycomProfileProxy&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"numbers 1 and 3",
       [](TPolycomProfileProxy& p) {
         TRegNumber* r = p.RegistrationNumbers().AddRegNumber();
         r->Number = 3;
         r->RegistrarSource = plrsSpecifiedAddress;
       },
       "Registration Number 3 is out of sequence"},
      {"single domain line",
       [](TPolycomProfileProxy& p) { p.RegistrationNumbers().Numbers(0)->RegistrarSource = plrsDomain; }, ""},
      {"velm on 2",
       [](TPolycomProfileProxy& p) {
         p.RegistrationNumbers().Numbers(0)->RegistrarSource = plrsDomain;
         p.RegistrationNumbers().AddRegNumber()->RegistrarSource = plrsExternalAddress;
       },
       "Registration details for Vedavo Velm must be configured under registration number 1"},
      {"no velm of two",
       [](TPolycomProfileProxy& p) {
         p.RegistrationNumbers().Numbers(0)->RegistrarSource = plrsDomain;
         p.RegistrationNumbers().AddRegNumber()->RegistrarSource = plrsDomain;
       },
       "One registration number must have Registrar Source = \"Velm Address\""},
      {"two velm",
       [](TPolycomProfileProxy& p) { p.RegistrationNumbers().AddRegNumber()->RegistrarSource = plrsExternalAddress; },
       "Polycom profile can not have more than 1 registration number with Registrar Source = \"Velm Address\""},
      {"vvx 500 with 13",
       [](TPolycomProfileProxy& p) {
         p.Settings().Model = plk_vvx500;
         for (int i = 0; i < 12; ++i) p.RegistrationNumbers().AddRegNumber();
       },
       "\"VVX 500\" phone with no expension modules can not have more than 12 registration numbers"},
      {"ip 330 with 3",
       [](TPolycomProfileProxy& p) {
         p.Settings().Model = plk_IP330;
         p.RegistrationNumbers().AddRegNumber();
         p.RegistrationNumbers().AddRegNumber();
       },
       "\"IP 330\" phone can not have more than 2 registration numbers"},
      {"jitter",
       [](TPolycomProfileProxy& p) { p.Settings().VoiceCodes.VisibleItems(1)->MinJit = 200; },
       "Minimum Jitter Buffer (200) is greater than Maximum Jitter Buffer (160) for \"G711 A-law\" voice codec"},
      {"dns", [](TPolycomProfileProxy& p) { p.Settings().PrimaryDNS = QStringLiteral("1.2.3"); },
       "Invalid primary DNS IP address"},
      {"sntp", [](TPolycomProfileProxy& p) { p.Settings().SNTPType = sntpFixed; }, "Please specify a SNTP Server"},
      {"prov", [](TPolycomProfileProxy& p) { p.Settings().ProvServerAddressType = psaFixed; },
       "Please specify a Provisioning Server Address"},
      {"xml",
       [](TPolycomProfileProxy& p) { p.Settings().SetCustomSetting(QStringLiteral("phone1"), QStringLiteral("<phone1>")); },
       "phone1.cfg: XML is invalid."},
      {"failover", [](TPolycomProfileProxy& p) { p.FailoverNodeId = -1; }, "Please, specify Failover Velmnode"},
  };
  for (const Case& c : cases) {
    auto p = Fresh();
    c.change(*p);
    EXPECT_EQ(Check(*p).message, QString::fromLatin1(c.message)) << c.name;
  }
  auto p = Fresh();
  p->Settings().Model = plk_IP330;
  p->RegistrationNumbers().AddRegNumber();
  EXPECT_THROW(p->PolyHelper().ValidateRNSCount(true), EPolyException);
}

TEST_F(PolycomStores, SystemAddressChange) {
  auto p = Fresh();
  TRegNumber* spec = p->RegistrationNumbers().AddRegNumber();
  spec->RegistrarSource = plrsSpecifiedAddress;
  spec->Address = QStringLiteral("10.1.2.3");
  spec->OutboundProxy.Source = obpsSpecifiedAddress;
  spec->OutboundProxy.Address = QStringLiteral("10.7.7.7");
  TRegNumber* other = p->RegistrationNumbers().AddRegNumber();
  other->RegistrarSource = plrsSpecifiedAddress;
  other->Address = QStringLiteral("10.5.5.5");
  other->OutboundProxy.Source = obpsSpecifiedAddress;
  TVelmConfigChangeList changes;
  changes.Add(velmcpIP, QStringLiteral("10.1.2.3"), QStringLiteral("10.1.2.4"), 0);
  EXPECT_TRUE(p->VelmConfigUpdated(&servant, &changes));
  EXPECT_EQ(spec->Address, QStringLiteral("10.1.2.4"));
  EXPECT_EQ(spec->OutboundProxy.Address, QStringLiteral("10.7.7.7"));
  EXPECT_EQ(other->Address, QStringLiteral("10.5.5.5"));
  EXPECT_EQ(p->Settings().ProvServerAddress, QStringLiteral("10.1.2.4"));
  TVelmConfigChangeList node;
  node.Add(velmcpRedundantNode, QString(), QStringLiteral("10.8.8.8:5090"), 0);
  EXPECT_TRUE(p->VelmConfigUpdated(&servant, &node));
  EXPECT_TRUE(p->RegistrationNumbers().Numbers(0)->Failover);
  EXPECT_EQ(p->RegistrationNumbers().Numbers(0)->FailoverPort, 5090);
  EXPECT_FALSE(p->VelmConfigUpdated(&servant, &node));
}

TEST(PolycomServant, AnswersAndDefaults) {
  EXPECT_EQ(DPS_GetRTPPayload(nullptr, 101), 101);
  EXPECT_EQ(DPS_GetUDPPort2(nullptr, 5070), 5070);
  EXPECT_EQ(DPS_GetProfileDeviceCount(nullptr, nullptr), 0);
  THostServant servant;
  EXPECT_EQ(DPS_GetRTPPayload(&servant, 101), 101);  // no answer
  servant.numbers[10] = 120;
  servant.numbers[25] = 5090;
  EXPECT_EQ(DPS_GetRTPPayload(&servant, 101), 120);
  EXPECT_EQ(DPS_GetUDPPort2(&servant, 5070), 5090);
}

// ---- device lines ----

TEST(PolycomDeviceLines, CountFollowsLineOne) {
  TPolyDeviceLines lines;
  lines.Add()->AuthUserId = QStringLiteral("u1");
  lines.SetCount(3);
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Lines(2)->AuthUserId, QStringLiteral("u1"));
  lines.SetCount(1);
  EXPECT_EQ(lines.Count(), 1);
}

TEST_F(PolycomStores, DeviceLinesFollowTheProfile) {
  auto p = Fresh();
  p->Settings().Model = plk_IP650;
  p->RegistrationNumbers().AddRegNumber();
  p->RegistrationNumbers().AddRegNumber();
  p->FlushChanges();
  THostDevice hd;
  hd.Custom = "DeviceLineLabelX = \"Front\", DeviceLineLabel2 = \"Two\", DevceRegAddress4 = \"400\"";
  auto d = DeviceProxy<TPolycomDeviceProxy>(hd, servant, Stored());
  ASSERT_EQ(d->Lines().Count(), 3);
  EXPECT_EQ(d->Lines().Lines(0)->LineLabel, QStringLiteral("Front"));
  EXPECT_EQ(d->Lines().Lines(1)->LineLabel, QStringLiteral("Two"));
  EXPECT_EQ(d->Lines().Lines(0)->LineKeys, 1);
  // Screen name and save: line 1 gives the greeting and the unique id (31 characters).
  EXPECT_FALSE(d->SetScreenName(&servant, QStringLiteral("Front")));
  EXPECT_TRUE(d->SetScreenName(&servant, QStringLiteral("Lobby")));
  d->Lines().Lines(0)->RegAddress = QString(40, QLatin1Char('7'));
  d->FlushChanges();
  EXPECT_EQ(hd.Greeting, QStringLiteral("Lobby"));
  EXPECT_EQ(DPNameText(hd.UniqueID), QByteArray(31, '7'));
  EXPECT_EQ(hd.Protocol, ptSIP);
}

TEST_F(PolycomStores, LegacyDeviceText) {
  auto p = Fresh();
  p->FlushChanges();
  THostDevice hd;
  hd.Custom = "garbage<phone1><reg reg.1.address=\"201\" reg.1.label=\"Desk\" reg.1.auth.password=\"pw\"/>"
              "<extra e=\"1\"/></phone1>";
  auto d = DeviceProxy<TPolycomDeviceProxy>(hd, servant, Stored());
  ASSERT_EQ(d->Lines().Count(), 1);
  EXPECT_EQ(d->Lines().Lines(0)->RegAddress, QStringLiteral("201"));
  EXPECT_EQ(d->Lines().Lines(0)->AuthPassword, QStringLiteral("pw"));
  EXPECT_TRUE(d->Settings().Custom.contains(QStringLiteral("e=\"1\""))) << d->Settings().Custom.toStdString();
  EXPECT_FALSE(d->Settings().Custom.contains(QStringLiteral("reg.1"))) << d->Settings().Custom.toStdString();
}

// A device of the new format under a profile of the old one loses its custom block.
TEST_F(PolycomStores, DeviceFollowsADowngradedProfile) {
  auto p = Fresh();
  p->FlushChanges();
  THostDevice hd;
  hd.Custom = "Version = 1, DeviceCustom = \"kept\"";
  auto d = DeviceProxy<TPolycomDeviceProxy>(hd, servant, Stored());
  EXPECT_EQ(d->Settings().Version, psv20);
  EXPECT_EQ(d->Settings().Custom, PolycomEmptyCustomBlock(QStringLiteral("phone1")));
}

}  // namespace
