// The settings of a TarnM profile and device as plain in-memory objects.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "DPClassLib.h"
#include "DPCommonSettingsKdb.h"
#include "TarnMKeys.h"
#include "TarnMRegional.h"
#include "TarnMTypes.h"

enum TAddressSource : int { asVelm = 0, asSpecified = 1, asDomain = 2, asDNS = 3, asNone = 4, asRedundancy = 5 };
enum TAddressSIPTransport : int { astUDP = 0, astTCP = 1, astTLS = 2 };

struct TAddress {
  TAddressSource Source = asNone;
  int Port = 5060;
  std::string Host;
};

// One registration line of a profile: registrar, backup registrar and outbound proxy, and the
// SIP proxies that a stored profile may name (kept as they are stored).
struct TRegistrationLine {
  TAddressSource Source = asNone;  // asNone: the line is not used
  TAddressSIPTransport SIPTransport = astUDP;
  std::string VoiceMail;
  int Expires = 3600;
  int Number = 1;
  bool UDPKeepAlive = false;
  int UDPKeepAliveTime = 21;
  TAddress Registrar, BackupRegistrar, OutboundProxy;
  TAddress SIPProxy, BackupSIPProxy;
  bool Enabled() const { return Source != asNone; }
  bool IsFirstLine() const { return Number == 1; }
};

// The phone's factory passwords given to a new profile. They come from the plug-in's settings;
// the code holds no value of its own.
struct TTarnMPasswordDefaults {
  std::string User;
  std::string Admin;
};

// Where the phone takes its firmware from; the lower-cased name is the URL scheme.
enum TROMDownloadProtocol : int { dpNone, dpTFTP, dpHTTP, dpHTTPS };
const char* ROMDownloadProtocolName(TROMDownloadProtocol p);

// Sort order of firmware file names: sections split at "." compared from the left, a longer
// section greater, sections of one length compared as text.
int ROMFileCompare(const std::string& a, const std::string& b);
int ROMFileCompare(const std::vector<std::string>& list, int i, int j);

class TTarnMProfileSettings;

// The registration lines of a profile. Each line has three addresses: registrar, backup
// registrar and outbound proxy.
class TTarnMRegistrationLines : public std::vector<TRegistrationLine> {
 public:
  explicit TTarnMRegistrationLines(TTarnMProfileSettings* settings) : FSettings(settings) {}
  // A copy serves the settings it is copied into (set by them).
  TTarnMRegistrationLines(const TTarnMRegistrationLines& o) : std::vector<TRegistrationLine>(o) {}
  TTarnMRegistrationLines& operator=(const TTarnMRegistrationLines& o) {
    std::vector<TRegistrationLine>::operator=(o);
    return *this;
  }
  // Appends an unused line numbered one above the highest.
  TRegistrationLine& Add();
  // Lines cleared; one line on the Velm host; then unused lines up to the model's count.
  void Reset();

 private:
  friend class TTarnMProfileSettings;
  TTarnMProfileSettings* FSettings = nullptr;  // the owning settings
};

// The values of a profile's settings, copied as they are.
struct TTarnMProfileValues {
  TTarnMProfileValues(TTarnMModel model, std::string velmHost, TTarnMPasswordDefaults passwords, std::string locationZone,
                      const TTarnMServantPtr& servant);

  TTarnMModel Model;
  std::string VelmHost;
  TTarnMPasswordDefaults PasswordDefaults;
  std::string LocationZone;
  std::string UserPassword, AdminPassword;
  int Backlight = 0;
  bool MissedCallIndicator = false;
  int BlfSubscriptionPeriod = 0;
  TTarnMRegistrationLines Lines{nullptr};
  bool StaticIP = false;
  std::string Custom;
  int CustomVersion = 0;
  bool MuteIntercom = false, AutoAnswerIntercom = false;
  std::string DefaultGateway, SubnetMask, PrimaryDNS, NTPServer, SecondaryDNS;
  TVoiceCodecsKdb Codecs;
  TProfileProvisioningKdb Provisioning;
  std::string ROMVelmFileName, ROMCustomUrl, ROMVelmIP;
  TROMDownloadProtocol ROMDownloadProtocol = dpNone;
  bool ROMUseVelm = true;
  int RTPDSCP = 0, SIPDSCP = 0, VideoDSCP = 0, VideoCalls = 0;
  bool AllowPagingInterruption = false, EarlyMedia = false;
  bool EnableVLAN_LAN = false, EnableVLAN_PC = false, EnableLLDP = false;
  int VLANId_LAN = 0, VLANCoS_LAN = 0, VLANId_PC = 0, VLANCoS_PC = 0, LLDPPacketInterval = 0;
  bool CallWaitingTone = false;
  bool DisableDND = false, KeyAlert = false;
  bool DTMFInband = false, Srtp = false;
  TTarnMRegionalSettings Regional;
  TTarnMKeySettings Keys;
};

class TTarnMProfileSettings : public TTarnMProfileValues {
 public:
  // locationZone: the time zone of the Velm system's default location, whose regional defaults a
  // new profile takes.
  TTarnMProfileSettings(TTarnMModel model, std::string velmHost, TTarnMPasswordDefaults passwords,
                        std::string locationZone = {}, TTarnMServantPtr servant = nullptr);
  TTarnMProfileSettings(const TTarnMProfileSettings& o) : TTarnMProfileValues(o), servant_(o.servant_) {
    Lines.FSettings = this;
  }
  TTarnMProfileSettings& operator=(const TTarnMProfileSettings& o) {
    TTarnMProfileValues::operator=(o);
    servant_ = o.servant_;
    return *this;
  }

  // Every setting back to a new profile's value; the lines become the model's default lines.
  void ResetToDefaults();
  // G.722, G.711 mu-law, G.711 A-law, G.729A with G.722 disabled and the others numbered from 1.
  void ResetCodecs();
  // Replaces the codec list by the given types, visible, priorities from 1.
  void AddCodecs(const std::vector<TVoiceCodecType>& types);
  // Lines cleared; one line on the Velm host; then unused lines up to the model's count.
  void ResetLines() { Lines.Reset(); }
  // The default Velm host of the registration lines ("0.0.0.0" when the system's is unknown).
  std::string GetVelmIP() const { return VelmHost.empty() ? std::string("0.0.0.0") : VelmHost; }
  // The park range of the Velm system (0 and 0 when it has none or cannot say).
  void GetParkSlotRange(int& first, int& last) const;
  // Appends an unused line numbered one above the highest.
  TRegistrationLine& AddLine() { return Lines.Add(); }
  // The Velm system moved from one address to another: line addresses on the system, the time
  // server, the firmware's and the provisioning server's Velm address follow. True when any did.
  bool UpdateVelmAddress(const std::string& oldAddress, const std::string& newAddress);
  // Line addresses on the system at the address and the old port take the new port.
  bool UpdateRegistrarPort(const std::string& address, int oldPort, int newPort);

  const TTarnMModelInfo& GetModelInfo() const { return TarnMModelInfo(Model); }
  const TTarnMModelInfo& ModelInfo() const { return GetModelInfo(); }
  void SetModel(TTarnMModel model) { Model = model; }
  bool NewFormat() const { return TarnMNewFormat(Model); }

  // The provisioning URL written into the phone file (empty for the DHCP kinds).
  std::string GetProvisioningUrl() const;
  // The firmware path on the Velm system: address, and port and root for HTTP(S); empty for none.
  std::string GetROMVelmPathUrl() const;
  // "<scheme>://<url>" with the firmware protocol's scheme.
  std::string GetPrefixedUrl(const std::string& url) const;
  std::string ROMRootPath() const;
  std::string ROMFullPath() const;
  const TTarnMServant* Servant() const { return servant_.get(); }
  const TTarnMServantPtr& ServantPtr() const { return servant_; }

 private:
  TTarnMServantPtr servant_;
};

// One line of a device: the account the phone registers with.
struct TLine {
  std::string LineLabel, Password, UserAuth, DeviceId;
  bool Enabled = false;
};

// The lines of a device, in order.
class TLineCollection {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  // Deletes from the end or appends empty lines; negative counts act as 0.
  void SetCount(int count) { lines_.resize(static_cast<std::size_t>(std::max(count, 0))); }
  TLine& Lines(int index) { return lines_.at(static_cast<std::size_t>(index)); }
  const TLine& Lines(int index) const { return lines_.at(static_cast<std::size_t>(index)); }
  TLine& Add() { return lines_.emplace_back(); }
  void Clear() { lines_.clear(); }

  TLine& operator[](std::size_t index) { return lines_[index]; }
  const TLine& operator[](std::size_t index) const { return lines_[index]; }
  std::size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  std::vector<TLine>::iterator begin() { return lines_.begin(); }
  std::vector<TLine>::iterator end() { return lines_.end(); }
  std::vector<TLine>::const_iterator begin() const { return lines_.begin(); }
  std::vector<TLine>::const_iterator end() const { return lines_.end(); }

 private:
  std::vector<TLine> lines_;
};

class TTarnMDeviceSettings {
 public:
  // Keys of the profile's model with the model's own module type.
  explicit TTarnMDeviceSettings(const TTarnMProfileSettings& profile);
  const TTarnMProfileSettings* Profile;
  TLineCollection Lines;
  std::string Custom;
  int CustomVersion = 0;
  std::string LanIP;
  TTarnMKeySettings Keys;
};
