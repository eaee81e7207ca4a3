#include "TarnMSettings.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <utility>

TTarnMProfileValues::TTarnMProfileValues(TTarnMModel model, std::string velmHost, TTarnMPasswordDefaults passwords,
                                         std::string locationZone, const TTarnMServantPtr& servant)
    : Model(model),
      VelmHost(std::move(velmHost)),
      PasswordDefaults(std::move(passwords)),
      LocationZone(std::move(locationZone)),
      Keys(servant, TarnMModelInfo(model).LabeledKeys, TarnMModelInfo(model).KeyCount) {}

TTarnMProfileSettings::TTarnMProfileSettings(TTarnMModel model, std::string velmHost, TTarnMPasswordDefaults passwords,
                                             std::string locationZone, TTarnMServantPtr servant)
    : TTarnMProfileValues(model, std::move(velmHost), std::move(passwords), std::move(locationZone), servant),
      servant_(std::move(servant)) {
  Lines.FSettings = this;
  Keys.SetModules(ModelInfo().ExpModuleCount, TarnMModuleType(model));
  ResetToDefaults();
}

TTarnMDeviceSettings::TTarnMDeviceSettings(const TTarnMProfileSettings& profile)
    : Profile(&profile),
      Keys(profile.ServantPtr(), profile.ModelInfo().LabeledKeys, profile.ModelInfo().KeyCount) {
  Keys.SetModules(profile.ModelInfo().ExpModuleCount, TarnMModuleType(profile.Model));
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
  ROMUseVelm = true;
  ROMDownloadProtocol = dpNone;
  ROMVelmIP = VelmHost;
  ROMVelmFileName.clear();
  ROMCustomUrl.clear();
  Provisioning.Init();
  Provisioning.VelmIP = VelmHost;
  Regional.ResetToDefaults(LocationZone);
  ResetLines();
  ResetCodecs();
}

void TTarnMProfileSettings::ResetCodecs() {
  AddCodecs({vcG722, vcG711Mu, vcG711A, vcG729A});
  Codecs.ItemByType(vcG722)->SetDisabled(true);
  Codecs.AdjustPriorities();
}

void TTarnMProfileSettings::AddCodecs(const std::vector<TVoiceCodecType>& types) {
  Codecs.Clear();
  int priority = 1;
  for (TVoiceCodecType t : types) {
    TVoiceCodec& c = Codecs.Add(t);
    c.SetVisible(true);
    c.Priority = priority++;
  }
}

// ---- URLs ----

const char* ROMDownloadProtocolName(TROMDownloadProtocol p) {
  static const char* const names[] = {"None", "TFTP", "HTTP", "HTTPS"};
  return names[p >= dpNone && p <= dpHTTPS ? p : dpNone];
}

namespace {
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Firmware and provisioning files on the Velm system: the web server's port and root.
const char* velm_port(bool https) { return https ? "443" : "8080"; }
const char* velm_root(bool https) { return https ? "/httpsphone" : "/tftpphone"; }
}  // namespace

std::string TTarnMProfileSettings::GetProvisioningUrl() const {
  const TProvisioningSettings& p = Provisioning;
  if (p.IsDHCPFamily()) return {};
  std::string configDir = servant_ && servant_->ConfigDir ? servant_->ConfigDir() : std::string();
  if (!configDir.empty()) configDir += '/';
  const std::string velmIP = p.VelmIP.empty() ? VelmHost : p.VelmIP;
  const std::string prefix = ProvisioningProtocolPrefix(p.Protocol);
  const bool withPort = p.Protocol == ppFTP || p.Protocol == ppHTTP || p.Protocol == ppHTTPS;
  std::string path = p.Path;
  // A path without a closing slash still names a folder when the configuration subdirectory
  // follows it.
  if (!path.empty() && path.back() != '/' && !configDir.empty()) path += '/';
  const std::string customPath =
      p.CustomServer + (withPort ? ":" + std::to_string(p.Port) : std::string()) + "/" + path;
  switch (p.Protocol) {
    case ppTFTP:
      if (p.UseVelmServer) return prefix + velmIP + "/" + configDir;
      return prefix + p.CustomServer + "/" + path + configDir;
    case ppFTP: {
      std::string login;
      if (!p.User.empty()) login = p.User + (p.Password.empty() ? std::string() : ":" + p.Password) + "@";
      return prefix + login + customPath + configDir;
    }
    case ppHTTP:
    case ppHTTPS:
      if (p.UseVelmServer)
        return prefix + velmIP + ":" + velm_port(p.IsHTTPS()) + velm_root(p.IsHTTPS()) + "/" + configDir;
      return prefix + customPath + configDir;
    default:
      return {};
  }
}

std::string TTarnMProfileSettings::GetROMVelmPathUrl() const {
  if (ROMDownloadProtocol == dpNone) return {};
  if (ROMDownloadProtocol == dpTFTP) return ROMVelmIP;
  const bool https = ROMDownloadProtocol == dpHTTPS;
  return ROMVelmIP + ":" + velm_port(https) + velm_root(https);
}

std::string TTarnMProfileSettings::GetPrefixedUrl(const std::string& url) const {
  return lower(ROMDownloadProtocolName(ROMDownloadProtocol)) + "://" + url;
}

std::string TTarnMProfileSettings::ROMRootPath() const {
  const std::string path = GetROMVelmPathUrl();
  return path.empty() ? std::string() : GetPrefixedUrl(path);
}

std::string TTarnMProfileSettings::ROMFullPath() const {
  if (ROMDownloadProtocol == dpNone) return {};
  std::string url;
  if (!ROMUseVelm)
    url = ROMCustomUrl;
  else if (!ROMVelmFileName.empty())
    url = GetROMVelmPathUrl() + "/" + ROMVelmFileName;
  return url.empty() ? std::string() : GetPrefixedUrl(url);
}

namespace {
std::vector<std::string_view> sections(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t from = 0;;) {
    const std::size_t dot = s.find('.', from);
    out.push_back(s.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
    if (dot == std::string_view::npos) return out;
    from = dot + 1;
  }
}
}  // namespace

int ROMFileCompare(const std::string& a, const std::string& b) {
  const std::vector<std::string_view> x = sections(a), y = sections(b);
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (x[i].size() != y[i].size()) return x[i].size() < y[i].size() ? -1 : 1;
    if (const int c = x[i].compare(y[i]); c != 0) return c < 0 ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

int ROMFileCompare(const std::vector<std::string>& list, int i, int j) {
  return ROMFileCompare(list.at(static_cast<std::size_t>(i)), list.at(static_cast<std::size_t>(j)));
}

TRegistrationLine& TTarnMRegistrationLines::Add() {
  int top = 0;
  for (const TRegistrationLine& l : *this) top = std::max(top, l.Number);
  TRegistrationLine& line = emplace_back();
  line.Number = top + 1;
  return line;
}

void TTarnMRegistrationLines::Reset() {
  clear();
  TRegistrationLine& first = Add();
  first.Source = asVelm;
  first.SIPTransport = astUDP;
  first.VoiceMail = "voice.mail";
  first.Registrar = {asVelm, 5060, FSettings ? FSettings->GetVelmIP() : std::string("0.0.0.0")};
  const int count = FSettings ? FSettings->ModelInfo().Lines : 1;
  while (static_cast<int>(size()) < count) Add();
}

void TTarnMProfileSettings::GetParkSlotRange(int& first, int& last) const {
  first = last = 0;
  if (!servant_ || !servant_->ParkRange) return;
  std::tie(first, last) = servant_->ParkRange();
}

namespace {
// Every address a line keeps, the SIP proxies too (stored, and following the registrar when the
// line moves to the system).
std::array<TAddress*, 5> LineAddresses(TRegistrationLine& l) {
  return {&l.Registrar, &l.SIPProxy, &l.OutboundProxy, &l.BackupRegistrar, &l.BackupSIPProxy};
}
}  // namespace

bool TTarnMProfileSettings::UpdateVelmAddress(const std::string& oldAddress, const std::string& newAddress) {
  bool changed = false;
  const auto move = [&](std::string& host) {
    if (host != oldAddress || host == newAddress) return;
    host = newAddress;
    changed = true;
  };
  for (TRegistrationLine& l : Lines)
    for (TAddress* a : LineAddresses(l))
      if (a->Source == asVelm) move(a->Host);
  move(NTPServer);
  if (ROMUseVelm) move(ROMVelmIP);
  // The provisioning server follows when it is the system; a fixed server stays.
  if (Provisioning.UseVelmServer) move(Provisioning.VelmIP);
  return changed;
}

bool TTarnMProfileSettings::UpdateRegistrarPort(const std::string& address, int oldPort, int newPort) {
  bool changed = false;
  for (TRegistrationLine& l : Lines)
    for (TAddress* a : LineAddresses(l))
      if (a->Source == asVelm && a->Host == address && a->Port == oldPort && oldPort != newPort) {
        a->Port = newPort;
        changed = true;
      }
  return changed;
}

