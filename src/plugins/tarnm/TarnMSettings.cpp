#include "TarnMSettings.h"

#include <algorithm>
#include <utility>

TTarnMProfileSettings::TTarnMProfileSettings(TTarnMModel model, std::string velmHost, TTarnMPasswordDefaults passwords,
                                             std::string locationZone)
    : Model(model),
      VelmHost(std::move(velmHost)),
      PasswordDefaults(std::move(passwords)),
      LocationZone(std::move(locationZone)) {
  ResetToDefaults();
}

void TTarnMProfileSettings::ResetToDefaults() {
  CustomVersion = 0;
  Custom.clear();
  AllowPagingInterruption = false;
  UserPassword = PasswordDefaults.User;
  AdminPassword = PasswordDefaults.Admin;
  MissedCallIndicator = true;
  EarlyMedia = true;
  BlfSubscriptionPeriod = 3600;
  CallWaitingTone = true;
  StaticIP = false;
  SubnetMask = "255.255.255.0";
  DefaultGateway = "10.0.0.1";
  PrimaryDNS.clear();
  SecondaryDNS.clear();
  RTPDSCP = 46;
  SIPDSCP = 26;
  VideoDSCP = 34;
  VideoCalls = 0;
  Backlight = Model <= tmAspen ? 30 : 60;
  EnableVLAN_LAN = EnableVLAN_PC = EnableLLDP = false;
  VLANId_LAN = 1;
  VLANCoS_LAN = 5;
  VLANId_PC = 1;
  VLANCoS_PC = 0;
  LLDPPacketInterval = 120;
  AutoAnswerIntercom = true;
  MuteIntercom = false;
  DisableDND = KeyAlert = false;
  DTMFInband = false;
  Srtp = false;
  NTPServer = VelmHost;
  Regional.ResetToDefaults(LocationZone);
  ResetLines();
  ResetCodecs();
}

void TTarnMProfileSettings::ResetCodecs() {
  Codecs = {{tcG722, true, 0}, {tcPCMU, true, 1}, {tcPCMA, true, 2}, {tcG729A, true, 3}};
}

TRegistrationLine& TTarnMProfileSettings::AddLine() {
  int top = 0;
  for (const TRegistrationLine& l : Lines) top = std::max(top, l.Number);
  Lines.emplace_back();
  Lines.back().Number = top + 1;
  return Lines.back();
}

void TTarnMProfileSettings::ResetLines() {
  Lines.clear();
  TRegistrationLine& first = AddLine();
  first.Source = asVelm;
  first.SIPTransport = astUDP;
  first.VoiceMail = "voice.mail";
  first.Registrar = {asVelm, 5060, VelmHost.empty() ? std::string("0.0.0.0") : VelmHost};
  while (static_cast<int>(Lines.size()) < ModelInfo().Lines) AddLine();
}

void TTarnMDeviceSettings::SetLineCount(int count) { Lines.resize(static_cast<std::size_t>(std::max(count, 0))); }
