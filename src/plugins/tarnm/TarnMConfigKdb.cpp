#include "TarnMConfigKdb.h"

#include <QSettings>

#include "TarnMCfgFile.h"
#include "qtvcl/CodePage1252.h"

namespace {

class Reader {
 public:
  explicit Reader(TKDBDataValue* root) : root_(root) {}
  bool Has(const QString& key) const { return root_ && root_->HasField(key); }
  std::string Str(const QString& key, const std::string& def = {}) const {
    if (!Has(key)) return def;
    return qtvcl::CodePage1252::FromUnicode(root_->Fields(key)->asString()).toStdString();
  }
  int Int(const QString& key, int def) const {
    bool ok = false;
    const int v = QString::fromStdString(Str(key)).trimmed().toInt(&ok);
    return ok ? v : def;
  }
  // True only for "1".
  bool Flag(const QString& key, bool def) const { return Has(key) ? Str(key) == "1" : def; }

 private:
  TKDBDataValue* root_;
};

QString k(const char* t, int i) { return QString::fromLatin1(t).arg(i); }
QString addr(const char* kind, const char* what, int i) {
  return QStringLiteral("Address_%1_%2_%3").arg(QLatin1String(kind), QLatin1String(what)).arg(i);
}

void read_address(const Reader& r, const char* kind, int i, TAddress& a) {
  a.Source = static_cast<TAddressSource>(r.Int(addr(kind, "Source", i), asNone));
  a.Host = r.Str(addr(kind, "Host", i));
  a.Port = r.Int(addr(kind, "Port", i), 5060);
}

void read_custom(const Reader& r, bool newFormat, std::string& custom, int& version) {
  version = r.Int(QStringLiteral("CustomVersion"), 0);
  custom = r.Str(QStringLiteral("Custom"));
  if (newFormat && version != 1) custom = CommentedCustom(custom);
}

}  // namespace

TTarnMPasswordDefaults TarnMPasswordDefaults() {
  QSettings s;
  return {s.value(QStringLiteral("DP_TarnM/DefaultUserPassword")).toString().toStdString(),
          s.value(QStringLiteral("DP_TarnM/DefaultAdminPassword")).toString().toStdString()};
}

bool TarnMReadProfile(TKDBDataValue* root, TTarnMProfileSettings& s) {
  const Reader r(root);
  s.ResetToDefaults();
  if (!r.Has(QStringLiteral("Model"))) return false;
  const TTarnMModelInfo& info = s.ModelInfo();

  s.StaticIP = r.Flag(QStringLiteral("NetworkUseStaticIP"), false);
  s.SubnetMask = r.Str(QStringLiteral("NetworkSubnetMask"), "255.255.255.0");
  s.DefaultGateway = r.Str(QStringLiteral("NetworkGateway"), "10.0.0.1");
  s.PrimaryDNS = r.Str(QStringLiteral("NetworkDNS1"));
  s.SecondaryDNS = r.Str(QStringLiteral("NetworkDNS2"));
  s.NTPServer = r.Str(QStringLiteral("NetworkNTP1"));
  s.RTPDSCP = r.Int(QStringLiteral("RTPDSCP"), 46);
  s.SIPDSCP = r.Int(QStringLiteral("SIPDSCP"), 26);
  if (s.Model == trSpruce) {
    s.VideoDSCP = r.Int(QStringLiteral("VideoDSCP"), 34);
    s.VideoCalls = r.Int(QStringLiteral("EnableVIDEO"), 0);
  }
  if (info.BacklightSupported) s.Backlight = r.Int(QStringLiteral("BacklightTime"), 30);
  s.EnableVLAN_LAN = r.Flag(QStringLiteral("EnableVLAN_LAN"), false);
  s.VLANId_LAN = r.Int(QStringLiteral("VLANID_LAN"), 1);
  s.VLANCoS_LAN = r.Int(QStringLiteral("VLANCoS_LAN"), 5);
  s.EnableVLAN_PC = r.Flag(QStringLiteral("EnableVLAN_PC"), false);
  s.VLANId_PC = r.Int(QStringLiteral("VLANID_PC"), 1);
  s.VLANCoS_PC = r.Int(QStringLiteral("VLANCoS_PC"), 0);
  s.EnableLLDP = r.Flag(QStringLiteral("EnableLLDP"), false);
  s.LLDPPacketInterval = r.Int(QStringLiteral("LLDP_PocketInterval"), 120);
  s.AutoAnswerIntercom = r.Flag(QStringLiteral("AutoAnswerIntercom"), true);
  s.MuteIntercom = r.Flag(QStringLiteral("MuteIntercom"), false);
  s.AllowPagingInterruption = r.Flag(QStringLiteral("IntercomBarge"), false);
  s.DisableDND = r.Flag(QStringLiteral("DisableDND"), false);
  if (info.KeyAlertSupported) s.KeyAlert = r.Flag(QStringLiteral("KeyAlert"), false);
  read_custom(r, s.NewFormat(), s.Custom, s.CustomVersion);

  const int count = r.Int(QStringLiteral("RegistrationLineCount"), 0);
  if (count > 0) {
    s.Lines.clear();
    for (int i = 0; i < count && i < 64; ++i) {
      TRegistrationLine& l = s.AddLine();
      l.Source = static_cast<TAddressSource>(r.Int(k("LineSource_%1", i), asNone));
      l.Number = r.Int(k("LineNumber_%1", i), 1);
      if (!l.Enabled()) continue;
      l.VoiceMail = r.Str(k("LineVoiceMail_%1", i));
      l.SIPTransport = static_cast<TAddressSIPTransport>(r.Int(k("LineTransport_%1", i), astUDP));
      l.Expires = r.Int(k("LineExpires_%1", i), 3600);
      l.UDPKeepAlive = r.Flag(k("LineEnableUDPUpdate_%1", i), false);
      l.UDPKeepAliveTime = r.Int(k("LineUDPUpdateTime_%1", i), 21);
      read_address(r, "Registrar", i, l.Registrar);
      read_address(r, "OutboundProxy", i, l.OutboundProxy);
      read_address(r, "BackupRegistrar", i, l.BackupRegistrar);
    }
    while (static_cast<int>(s.Lines.size()) < info.Lines) s.AddLine();
  }

  s.AdminPassword = r.Str(QStringLiteral("AdminPassword"), s.PasswordDefaults.Admin);
  s.UserPassword = r.Str(QStringLiteral("UserPassword"), s.PasswordDefaults.User);
  s.MissedCallIndicator = r.Flag(QStringLiteral("SaveCallHistory"), true);
  s.DTMFInband = r.Str(QStringLiteral("DTMFInbandTransfer"), "1") == "0";
  s.EarlyMedia = r.Flag(QStringLiteral("EnableEarlyMedia"), true);
  s.BlfSubscriptionPeriod = r.Int(QStringLiteral("BlfSubscribedPeriod"), 3600);
  s.Srtp = r.Flag(QStringLiteral("SrtpEncryption"), false);
  TTarnMRegionalSettings& g = s.Regional;
  g.Language = r.Int(QStringLiteral("Language"), tlEnglish);
  g.DialTone = r.Int(QStringLiteral("DialTone"), dtUnitedStates);
  g.TimeFormat = r.Int(QStringLiteral("TimeFormat"), tf12Hours);
  g.DateFormat = info.DateFormatSupported || s.NewFormat() ? r.Int(QStringLiteral("DateFormat"), 0) : 0;
  g.VelmTimeZone = r.Str(QStringLiteral("TimeZone"));
  g.InternalRing = r.Int(QStringLiteral("InternalRing"), rgRingRing);
  g.ExternalRing = r.Int(QStringLiteral("ExternalRing"), rgRingPause);
  s.CallWaitingTone = r.Flag(QStringLiteral("EnableCallWaitingTone"), true);
  return true;
}

void TarnMReadDevice(TKDBDataValue* root, TTarnMDeviceSettings& s) {
  const Reader r(root);
  const TTarnMProfileSettings& p = *s.Profile;
  s.SetLineCount(static_cast<int>(p.Lines.size()));
  for (std::size_t i = 0; i < p.Lines.size(); ++i) {
    TTarnMDeviceLine& l = s.Lines[i];
    const int n = static_cast<int>(i);
    l.Enabled = p.Lines[i].Enabled();
    if (!l.Enabled || !r.Has(k("LineDeviceId_%1", n))) continue;
    l.LineLabel = r.Str(k("LineLabel_%1", n));
    l.DeviceId = r.Str(k("LineDeviceId_%1", n));
    l.UserAuth = r.Str(k("LineAuth_%1", n));
    l.Password = r.Str(k("LinePassword_%1", n));
  }
  read_custom(r, p.NewFormat(), s.Custom, s.CustomVersion);
}
