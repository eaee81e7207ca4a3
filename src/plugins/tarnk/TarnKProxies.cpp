#include "TarnKProxies.h"

#include "DPUtils.h"
#include "common/IPDomainUtils.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
}  // namespace

void TTarnKProfileProxy::Load() {
  TTarnProfileProxy::Load();
  TKDBDataValue* root = CustomRoot();
  TKDBDataValue* general = root->Fields(S("General"));
  SWVersion = LoadAnsiText(general->Fields(S("SoftwareVersion")), kDPNameMax);
  InterdigitTimeout = LoadInteger(general->Fields(S("InterdigitTO")));
  TKDBDataValue* regional = general->Fields(S("Regional"));
  Country = LoadAnsiText(regional->Fields(S("Country")), kDPNameMax);
  TimeZone = LoadInteger(regional->Fields(S("Timezone")));
  Adjust4DayLightSavings = LoadBoolean(regional->Fields(S("DaylightSavings")));
  TKDBDataValue* audio = general->Fields(S("Audio"));
  Allow_G_729 = LoadBoolean(audio->Fields(S("AllowG729")));
  G_729_Silence_Sup = LoadBoolean(audio->Fields(S("G729SilenceSuppress")));
  RingTone = static_cast<std::uint8_t>(LoadInteger(audio->Fields(S("RingTone"))) & 0xFF);
  SupportsPage = LoadBoolean(general->Fields(S("Paging"))->Fields(S("EnablePaging")));

  TKDBDataValue* sip = root->Fields(S("SIP"));
  InviteRetrans = LoadInteger(sip->Fields(S("RetransInvite")));
  NonInviteRetrans = LoadInteger(sip->Fields(S("RetransRequest")));
  TransportProtocol = LoadEnumValue<TransportType>(sip->Fields(S("TransportProtocol")));
  ReceivePort = static_cast<std::uint16_t>(LoadInteger(sip->Fields(S("ReceivePort"))) & 0xFFFF);
  LoadSIPProxy(sip->Fields(S("Proxies")), Proxy);

  TKDBDataValue* vlan = root->Fields(S("VLAN"));
  const std::int32_t tag = LoadInteger(vlan->Fields(S("VLANtag")));
  VLAN_Support = tag >= 0;
  VLAN_Tag = tag >= 0 ? tag : ~tag;
  Priority_Tag = LoadInteger(vlan->Fields(S("PriorityTag")));
  Call_Sign_VLAN_Tag = LoadInteger(vlan->Fields(S("CallSignVLANtag")));
  Call_Sign_Priority_Tag = LoadInteger(vlan->Fields(S("CallSignPriorityTag")));
  RTP_VLAN_Tag = LoadInteger(vlan->Fields(S("RTPVLANtag")));
  RTP_Priority_Tag = LoadInteger(vlan->Fields(S("RTPPriorityTag")));

  TKDBDataValue* ipcomm = root->Fields(S("IPComm"));
  Call_Sig_DSCP = LoadInteger(ipcomm->Fields(S("CallSignDSCP")));
  RTP_DSCP = LoadInteger(ipcomm->Fields(S("RTP_DSCP")));
  DHCP = LoadBoolean(ipcomm->Fields(S("DHCP")));

  LoadIPSettings(root->Fields(S("IPSettings")), IP_Settings);
}

void TTarnKProfileProxy::Save() {
  TTarnProfileProxy::Save();
  TKDBDataValue* root = CustomRoot();
  TKDBDataValue* general = root->Fields(S("General"));
  SaveAnsiText(general->Fields(S("SoftwareVersion")), SWVersion);
  SaveInteger(general->Fields(S("InterdigitTO")), InterdigitTimeout);
  TKDBDataValue* regional = general->Fields(S("Regional"));
  SaveAnsiText(regional->Fields(S("Country")), Country);
  SaveInteger(regional->Fields(S("Timezone")), TimeZone);
  SaveBoolean(regional->Fields(S("DaylightSavings")), Adjust4DayLightSavings);
  TKDBDataValue* audio = general->Fields(S("Audio"));
  SaveBoolean(audio->Fields(S("AllowG729")), Allow_G_729);
  SaveBoolean(audio->Fields(S("G729SilenceSuppress")), G_729_Silence_Sup);
  SaveInteger(audio->Fields(S("RingTone")), RingTone);
  SaveBoolean(general->Fields(S("Paging"))->Fields(S("EnablePaging")), SupportsPage);

  TKDBDataValue* sip = root->Fields(S("SIP"));
  SaveInteger(sip->Fields(S("RetransInvite")), InviteRetrans);
  SaveInteger(sip->Fields(S("RetransRequest")), NonInviteRetrans);
  SaveEnumValue(sip->Fields(S("TransportProtocol")), TransportProtocol);
  SaveInteger(sip->Fields(S("ReceivePort")), ReceivePort);
  SaveSIPProxy(sip->Fields(S("Proxies")), Proxy);

  TKDBDataValue* vlan = root->Fields(S("VLAN"));
  SaveInteger(vlan->Fields(S("VLANtag")), VLAN_Support ? VLAN_Tag : ~VLAN_Tag);
  SaveInteger(vlan->Fields(S("PriorityTag")), Priority_Tag);
  SaveInteger(vlan->Fields(S("CallSignVLANtag")), Call_Sign_VLAN_Tag);
  SaveInteger(vlan->Fields(S("CallSignPriorityTag")), Call_Sign_Priority_Tag);
  SaveInteger(vlan->Fields(S("RTPVLANtag")), RTP_VLAN_Tag);
  SaveInteger(vlan->Fields(S("RTPPriorityTag")), RTP_Priority_Tag);

  TKDBDataValue* ipcomm = root->Fields(S("IPComm"));
  SaveInteger(ipcomm->Fields(S("CallSignDSCP")), Call_Sig_DSCP);
  SaveInteger(ipcomm->Fields(S("RTP_DSCP")), RTP_DSCP);
  SaveBoolean(ipcomm->Fields(S("DHCP")), DHCP);

  SaveIPSettings(root->Fields(S("IPSettings")), IP_Settings);
}

void TTarnKProfileProxy::FillHardcode() {
  TTarnProfileProxy::FillHardcode();
  Codecs = 15;
  NumberOfLines = 2;
  HasAnalogLine = false;
  SupportsConferences = false;
  SendsSIPRegister = true;
  UnsolicitedMWI = false;
  SupportsEarlyMedia = true;
  SupportsAssertedIdentity = false;
  DisplayType = devdtNone;
  SupportsIM = false;
  PrefixExtCalls = false;
  SupportsSIPBasedUpdate = true;
}

void TTarnKProfileProxy::FillDefaults() {
  TTarnProfileProxy::FillDefaults();
  SyslogIfNotRegistered = false;
  AllowLocationSpecOnPhone = false;
  SWVersion.clear();
  InterdigitTimeout = 2200;
  Country = S("USA");
  TimeZone = -480;
  Adjust4DayLightSavings = true;
  Allow_G_729 = true;
  G_729_Silence_Sup = false;
  RingTone = 1;
  TransportProtocol = UDP;
  ReceivePort = 5060;
  Proxy.MainProxySource = prsExternalAddress;
  Proxy.MainProxy = {QString(), 5060};
  Proxy.UseBackupProxy = false;
  Proxy.BackupProxy = {QString(), 5060};
  InviteRetrans = 4;
  NonInviteRetrans = 4;
  SupportsPage = true;
  Call_Sig_DSCP = 4;
  RTP_DSCP = 10;
  IP_Settings = TIPSettings();
  IP_Settings.SubnetMask = 0xFFFFFF00u;
  IP_Settings.TFTPSource = tftpssDHCP;
  DHCP = true;
  VLAN_Support = false;
  Proxy.MainProxy.Port = static_cast<std::uint16_t>(DPS_GetUDPPort(Servant(), 0) & 0xFFFF);
}

void TTarnKProfileProxy::CheckErrors() {
  TTarnProfileProxy::CheckErrors();
  TTarnProxyHelper* h = Helper();
  h->CheckCodePage(SWVersion, S("Software Version"));
  h->CheckCodePage(Country, S("Country"));
  if (!DHCP) {
    if (!IsValidNetMask(IP_Settings.SubnetMask)) SetError(InvalidSetting(S("LAN Subnet mask"), QString()), dclError);
    h->CheckHostIP(IP_Settings.Gateway, IP_Settings.SubnetMask, S("Default Gateway IP address"), ipMandatory);
    if (!IP_Settings.Domain.isEmpty()) h->CheckHostName(IP_Settings.Domain, S("Domain"), ipMandatory);
  }
  h->CheckTFTPSettings(IP_Settings, DHCP, false);
  h->CheckProxy(Proxy);
}

void TTarnKDeviceProxy::FillDefaults() {
  TTarnDeviceProxy::FillDefaults();
  const t_ethernet_address mac = StringToMacAddress(QStringLiteral("00-01-E1-00-00-00"));
  std::copy(std::begin(mac.mac), std::end(mac.mac), MacAddress.mac);
}
