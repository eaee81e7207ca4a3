#include "TarnRModels.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
}  // namespace

void TTarnKGroveProfileProxy::FillDefaults() {
  TTarnBaseProfileProxy::FillDefaults();
  DateFormat = S("%m/%-d/%Y");
}

void TTarnKGroveProfileProxy::CheckErrors() {
  TTarnBaseProfileProxy::CheckErrors();
  CheckVLANSetup(VLANSetup);
}

void TTarnKGroveProfileProxy::FillLightFormats() {
  TimeFormat = S("%l:%M%f");
  DateFormat = S("%m-%d-%y");
}

void TTarnRBeechProfileProxy::FillHardcode() {
  TTarnBaseProfileProxy::FillHardcode();
  NumberOfLines = 4;
  DisplayType = devdtAlphanum;
  FGreetingMessageMaxLength = 20;
}

void TTarnRBeechProfileProxy::CheckErrors() {
  TTarnBaseProfileProxy::CheckErrors();
  CheckVLANSetup(VLANSetup);
}

void TNgProvisioning::Load(TKDBDataValue* section, bool& http, bool& tftp) {
  http = LoadBoolean(section->Fields(S("Use_HTTP")));
  tftp = LoadBoolean(section->Fields(S("Use_TFTP")));
}

void TNgProvisioning::Save(TKDBDataValue* section, bool http, bool tftp) {
  SaveBoolean(section->Fields(S("Use_HTTP")), http);
  SaveBoolean(section->Fields(S("Use_TFTP")), tftp);
}

namespace {
void ngDefaults(TIPSettings& ip, bool& http, bool& tftp) {
  ip.TFTPSource = tftpssDHCP;
  ip.TFTPAddress.clear();
  http = true;
  tftp = false;
}
}  // namespace

void TTarnRBeechNgBaseProfileProxy::FillDefaults() {
  TTarnRBeechProfileProxy::FillDefaults();
  ngDefaults(DeviceIPSettings, ServerUseHTTP, ServerUseTFTP);
}

void TTarnRBeechNgBaseProfileProxy::CheckErrors() {
  TTarnRBeechProfileProxy::CheckErrors();
  Helper()->CheckHostIP(Syslog.URI, S("Syslog Server IP address"), 0);
}

void TTarnRBeechNgBaseProfileProxy::LoadNetConfig(TKDBDataValue* s) {
  TTarnRBeechProfileProxy::LoadNetConfig(s);
  TNgProvisioning::Load(s, ServerUseHTTP, ServerUseTFTP);
}

void TTarnRBeechNgBaseProfileProxy::SaveNetConfig(TKDBDataValue* s) {
  TTarnRBeechProfileProxy::SaveNetConfig(s);
  TNgProvisioning::Save(s, ServerUseHTTP, ServerUseTFTP);
}

void TTarnRMapleNgBaseProfileProxy::FillDefaults() {
  TTarnRMapleProfileProxy::FillDefaults();
  ngDefaults(DeviceIPSettings, ServerUseHTTP, ServerUseTFTP);
}

void TTarnRMapleNgBaseProfileProxy::LoadNetConfig(TKDBDataValue* s) {
  TTarnRMapleProfileProxy::LoadNetConfig(s);
  TNgProvisioning::Load(s, ServerUseHTTP, ServerUseTFTP);
}

void TTarnRMapleNgBaseProfileProxy::SaveNetConfig(TKDBDataValue* s) {
  TTarnRMapleProfileProxy::SaveNetConfig(s);
  TNgProvisioning::Save(s, ServerUseHTTP, ServerUseTFTP);
}

void TWispWillowProfileProxy::Load() {
  TTarnBaseProfileProxy::Load();
  TKDBDataValue* w = CustomRoot()->Fields(S("WISPWILLOW"));
  Idle_RSB = LoadEnumValue<MP_RIGHT_SOFT_BUTTON>(w->Fields(S("GENERAL"))->Fields(S("IdleRSB")));
  TKDBDataValue* audio = w->Fields(S("AUDIO"));
  Ring_Vibe_Mode = LoadInteger(audio->Fields(S("VibeMode")));
  Instant_Msg_Tone = LoadInteger(audio->Fields(S("InstMsgTone")));
  Power_Save_Mode = LoadBoolean(w->Fields(S("WIFI_INFO"))->Fields(S("PowerSaveMode")));
}

void TWispWillowProfileProxy::Save() {
  TTarnBaseProfileProxy::Save();
  TKDBDataValue* w = CustomRoot()->Fields(S("WISPWILLOW"));
  SaveEnumValue(w->Fields(S("GENERAL"))->Fields(S("IdleRSB")), Idle_RSB);
  TKDBDataValue* audio = w->Fields(S("AUDIO"));
  SaveInteger(audio->Fields(S("VibeMode")), Ring_Vibe_Mode);
  SaveInteger(audio->Fields(S("InstMsgTone")), Instant_Msg_Tone);
  SaveBoolean(w->Fields(S("WIFI_INFO"))->Fields(S("PowerSaveMode")), Power_Save_Mode);
}

void TWispWillowProfileProxy::FillHardcode() {
  TTarnBaseProfileProxy::FillHardcode();
  DisplayType = devdtAlphanum;
}

void TWispWillowProfileProxy::FillDefaults() {
  TTarnBaseProfileProxy::FillDefaults();
  LCDContrast = 10;
  DateFormat = S("%m/%-d/%Y");
  Idle_RSB = SB_PRESENCE;
  Ring_Vibe_Mode = RVM_OFF;
  Instant_Msg_Tone = IMT_ONE;
  Power_Save_Mode = false;
}
