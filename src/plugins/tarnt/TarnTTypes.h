// The vocabulary of the TarnT and Aastra plug-ins: phone models, key types, expansion modules,
// codecs and cadences, registration lines, the settings records the profile proxy fills from the
// configuration text, and the regional tables.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "plugins/sdk/DevicePluginSDK.h"

enum TBacklightType { blOff, blOn, blAuto };
enum THandsfreeType { hftSpeaker, hftHeadset, hftSpeaker_Headset, hftHeadsetSpeaker };
enum TSIPTransport { stUDP, stTCP };
enum TAastraModels {
  am9112i, am9133i, am480i, am480CT, am30i, am31i, am51i, am53i, am55i, am57i, am57iCT, am39i,
  amTarnTAcacia, amTarnTBaobab, amTarnTCatalpa, amTarnTCypress, amTarnTEbony, amTarnTFicus, amTarnTJuniper,
  amTarnTLaurel, amTarnTMahogany, amTarnTWalnut
};
inline constexpr int kAastraModelCount = 22;
enum TAastraKeyPatterns { akpBottomKeys, akpTopKeys, akpProgrammableKeys, akpFeatureKeys, akpExpansionModule };
enum TAddressSourceEnum { asExternalAddress, asSpecifiedAddress, asDomain, asDNS, asDontReg, asRedundancy };
using TAddressSourceEnumSet = std::uint32_t;
constexpr TAddressSourceEnumSet AddressSources(std::initializer_list<TAddressSourceEnum> l) {
  TAddressSourceEnumSet s = 0;
  for (auto v : l) s |= 1u << v;
  return s;
}
enum TAddressEnum { adrRegistrar, adrProxy, adrOutboundProxy, adrBackupRegistrar, adrBackupProxy };
enum TDownloadProtocolType { dptTFTP, dptFTP, dptHTTP, dptHTTPS };
enum TServerSource { ssVelm, ssFixed, ssDHCP };
enum TAastraCodecPriority { acpHigh, acpMedium, acpLow };
enum TAastraCodecType { act711u, act711a, act729 };

enum TAastraKeyTypes {
  aktNotSpecified, aktCustom, aktNone, aktEmpty, aktLine, aktLineN, aktSpeeddial, aktDoNotDisturb, aktBLF,
  aktBLFXFER, aktBLFList, aktAutoCallDistribution, aktDirectedCallPickup, aktXML, aktFlash, aktSprecode,
  aktParkManual, aktParkAuto, aktPickup, aktLastCallReturn, aktDirectory, aktCallersList, aktIntercom, aktServices,
  aktPhoneLock, aktConference, aktTransfer, aktPublic, aktVoiceMail, aktPaging, aktPagingIntercom,
  aktVelmConference, aktSave, aktDelete, aktParkSlotMonitored, aktMailboxMWI, aktLogin
};
inline constexpr int kAastraKeyTypeCount = 37;

// The phone's key states, as bits.
enum TAastraKeyState : std::uint8_t { ksIdle = 1, ksConnected = 2, ksIncoming = 4, ksOutgoing = 8, ksBusy = 16 };
inline constexpr std::uint8_t kAllKeyStates = 31;

class EAastra : public std::runtime_error {
 public:
  explicit EAastra(const QString& message) : std::runtime_error(message.toStdString()), Message(message) {}
  QString Message;
};

// Regional vocabulary.
enum TAastraLanguages { alEnglish, alFrench, alSpanish, alGerman, alItalian, alPortuguese, alRussian, alCustom };
enum TAastraCountries {
  actAustralia, actEurope, actFrance, actGermany, actItaly, actUK, actUS, actMexico, actBrazil, actRussia, actMalaysia
};
enum TAastraTimeFormat { atf12, atf24 };
using TAastraLanguageSet = std::uint8_t;

struct TAastraModelInfo {
  TAastraModels Model;
  const char* Id;
  const char* Name;
  std::uint16_t Lines, Slots, LineHardKeys, SoftKeys, PrgKeys, TopSoftKeys, FeatureKeys;
  TAastraLanguageSet Languages;
};
extern const TAastraModelInfo kAastraModels[kAastraModelCount];

struct TAastraExpModuleInfo {
  const char* Id;
  const char* Name;
  int Keys;
};
extern const TAastraExpModuleInfo kAastraExpModules[2];
bool ExpModuleFitsModel(int module, TAastraModels model);

struct TAastraKeyTypeInfo {
  const char* Title;
  const char* DefLabel;
  const char* DefValue;
  const char* Param;
  std::uint8_t Patterns;  // bits of TAastraKeyPatterns
  std::uint8_t States;
  bool EnLabel, EnValue, EnLine;
};
extern const TAastraKeyTypeInfo kAastraKeyTypes[kAastraKeyTypeCount];
// The directory address of the Directory (XML) key.
extern const char* const kAastraDirectoryAddress;
bool KeyTypeAllowed(TAastraKeyTypes type, TAastraModels model);

// Model properties.
bool HasBacklightSetting(TAastraModels m);
bool SupportsDHSG(TAastraModels m);
bool IsTarnTModel(TAastraModels m);
bool WritesContactMatching(TAastraModels m);
bool IsLanguageSupported(TAastraModels m, TAastraLanguages l);

struct TAastraKey {
  int Num = 0;
  TAastraKeyTypes KeyType = aktNone;
  QString KeyLabel, Value;
  int Line = -1;
  QString CustomType;
  bool Locked = false;
  bool stIdle = true, stConnected = true, stIncoming = true, stOutgoing = true, stBusy = true;
  bool Modified = false, UseProfile = true;
};
using TAastraKeyArray = std::vector<TAastraKey>;
inline constexpr int kAastraKeyArraySize = 60;

struct TKeysSettings {
  TAastraKeyArray Softkeys, TopKeys, PrgKeys, FeatureKeys;
  std::array<int, 5> OldKeyCount{};
  std::array<TAastraKeyArray, 3> ExpKeys;
  std::array<int, 3> ExpModels{};
};

struct TAastraKeysSaveInfo {
  TAastraKeyPatterns KeyPattern;
  const char *TypeConfig, *LabelConfig, *ValueConfig, *LineConfig, *LockedConfig, *StatesConfig;
};
extern const TAastraKeysSaveInfo kAastraKeysSaveInfo[5];

struct TGeneralSettings {
  QString LocalUserPassword, LocalAdminPassword;
  bool DirectCallPickup = false, PlayRingSplash = false;
  int BLFSubscriptionPeriod = 3600;
  bool MissedCallsIndicatorDisabled = false;
  TBacklightType Backlight = blAuto;
  THandsfreeType Handsfree = hftSpeaker;
  bool MuteIntercomCalls = false;
  int UseBasicCodecs = 1;
  QString SIPDialPlan;
};

struct TIPAndProvSettings {
  bool EnableDHCP = true;
  QString SubnetMask, DefaultGateway, PrimaryDNS, SecondaryDNS, NTPServer;
  TDownloadProtocolType Protocol = dptTFTP;
  TServerSource ServerSource = ssVelm;
  QString Server, Path;
  std::uint16_t Port = 80;
  QString UserName, Password;
};

struct TAastraCodecRec {
  TAastraCodecType Codec = act711u;
  QString Name;
  int Payload = 0, PTime = 20;
  bool SilenceSuppr = false;
  TAastraCodecPriority Priority = acpHigh;
};
using TAastraCodecArray = std::array<TAastraCodecRec, 3>;
TAastraCodecArray DefaultAastraCodecs();

// Subranges of the settings records.
using TDSCP = int;              // 0..63
using TCoS = int;               // 0..7
using TCadences = int;          // 2..5
using TAastraDateFormat = int;  // 0..7

struct TCadence {
  TCadences CadenceNum = 2;
  std::array<int, 8> Rings{};
};
using TCadenceArray = std::array<TCadence, 4>;
extern const char* const kDefaultCadenceRings[4];
TCadenceArray DefaultCadences();

struct TAudioAndRTPSettings {
  bool RFC2833 = true;
  TAastraCodecArray Codecs = DefaultAastraCodecs();
  TDSCP RTPDSCP = 46, SIPDSCP = 26;
  int RingTone = 0;
  bool AllowInteruption = false;
  TCadenceArray Cadences = DefaultCadences();
  bool DHSGOptionSpecified = false, DHSG = true, SRTP = false;
};

using TPriorityMap = std::array<TCoS, 64>;
struct TVLANSettings {
  bool Support = false;
  int VLANID = 1;
  TCoS RTP = 0, SIP = 0, Other = 5, PCCoS = 0;
  int PCVLANID = 1;
  TPriorityMap PriorityMap{};
};

// Regional settings.
struct TRegionalSettings {
  TAastraLanguages Language = alEnglish;
  QString Language1, Language2, Language3, Language4;
  QString LanguageFileName;
  int LanguageNum = 0;
  TAastraCountries Country = actUS;
  int TimeZone = 156;
  TAastraTimeFormat TimeFormat = atf12;
  TAastraDateFormat DateFormat = 0;
  bool IsValidLanugageNum() const { return LanguageNum >= 1 && LanguageNum <= 4; }
};

struct TAastraTimeZone {
  const char* Name;
  const char* Abbr;
};
inline constexpr int kAastraTimeZoneCount = 166;
inline constexpr int kDefaultAastraTimeZone = 156;
extern const TAastraTimeZone kAastraTimeZones[kAastraTimeZoneCount];
extern const char* const kAastraLanguageNames[8];
extern const char* const kAastraLanguageFiles[8];
extern const char* const kAastraCountryValues[11];
extern const char* const kAastraCountryNames[11];

TAastraLanguages LanguageFromFileName(const QString& text);
int TimeZoneIndex(const QString& name, int def);
int CountryIndex(const QString& value, int def);
void GetDefaultRegionalSettings(const QString& systemZone, TRegionalSettings& settings);

// Fixed word tables.
extern const char* const kAastraStateWords[5];
extern const char* const kAastraTransports[2];
extern const char* const kAastraDownloadProtocols[4];
extern const char* const kAastraKeyPatternTitles[5];
extern const char* const kAastraAddressSourceNames[6];

// The system values that registration addresses take, fetched once per plug-in.
struct TTarnTSystemCache {
  static const TDPStringList& IPList(IDevicePluginServant* s);  // addresses, each with its SIP port
  static void ClearIPList();
  static QString MainIP(IDevicePluginServant* s);
  static int UDPPort(IDevicePluginServant* s);
  static int TCPPort(IDevicePluginServant* s);
  static QString Domain(IDevicePluginServant* s);
  static void Reset();  // everything (tests)
};

class TAddress {
 public:
  TAddressSourceEnum AddressSource = asDontReg;
  int Port = 0;
  QString Host;
  IDevicePluginServant* Container = nullptr;
  TSIPTransport SIPTransport = stUDP;

  void SetHost(const QString& v);
  void SetPort(int v) { Port = v; }
  void SetContainer(IDevicePluginServant* v);
  void SetSIPTransport(TSIPTransport v);
  void SetAddressSource(TAddressSourceEnum v);
  int GetPortByVelmIP(const QString& address) const;

 private:
  int transportPort() const;
  void fixPort();
};

class TRegNumber {
 public:
  TRegNumber(int number, TAddressSourceEnum registrarSource);
  TSIPTransport SIPTransport = stUDP;
  TAddressSourceEnum RegistrarSource = asExternalAddress;
  int Number = 0;
  int Expires = 3600;
  QString VoiceMailExt;
  std::array<TAddress, 5> Addresses;
  bool HasParkPickupConfig = false;
  QString ParkPickupConfig;

  void SetSIPTransport(TSIPTransport v);
  void SetRegistrarSource(TAddressSourceEnum v);
};

class TRegistrationNumbers {
 public:
  IDevicePluginServant* Container = nullptr;
  TSIPTransport SIPTransport = stUDP;

  int Count() const { return static_cast<int>(items_.size()); }
  TRegNumber* GetNumber(int index) const { return items_[static_cast<std::size_t>(index)].get(); }
  TRegNumber* AddRegNumber(int number);
  void DeleteRegNumber(TRegNumber* line);
  void Clear() { items_.clear(); }
  TRegNumber* GetRegNumberByLine(int number) const;
  int CountByType(TAddressSourceEnumSet sources) const;
  bool AlreadyhasExtAddr() const;
  bool IsVelmAddrFirst() const;
  int GetOutOfBoundsNumber(int max) const;
  int GetFirstDuplicateNumber() const;
  int GetFirstLineWithVM() const;
  bool IsAnyNumberInRange(const std::array<bool, 256>& set) const;
  void SetContainer(IDevicePluginServant* v);
  void SetSIPTransport(TSIPTransport v);

 private:
  std::vector<std::unique_ptr<TRegNumber>> items_;
};

class TSIPSettings {
 public:
  IDevicePluginServant* Container = nullptr;
  TSIPTransport SIPTransport = stUDP;
  int CFG_XMLNotifyEvent = 1, CFG_WhiteList = 1;
  TAastraModels Model = am9112i;
  std::uint16_t ExpansionCount = 0, OldExpansionCount = 0;
  TRegistrationNumbers RegistrationNumbers;

  void SetContainer(IDevicePluginServant* v);
  void SetSIPTransport(TSIPTransport v);
};

// Conversions of the configuration text.
QString CodecsToText(const TAastraCodecArray& codecs);
void TextToCodecs(const QString& text, TAastraCodecArray& codecs);
void ParsePriorityMap(const QString& text, TPriorityMap& map);
QString PriorityMapEntry(int dscp, int cos);
void TextToCadenceRings(std::array<int, 8>& rings, const QString& text);
QString KeyStatesToText(const TAastraKey& key);
void TextToKeyStates(const QString& text, TAastraKey& key);
TAastraKeyTypes KeyTypeByParam(const QString& text);
TAastraKeyTypes KeyTypeByTitle(const QString& text);
int ExpModuleById(const QString& text);
int ExpModuleByName(const QString& text);
TAastraKeyArray& GetKeyArray(TKeysSettings& keys, TAastraKeyPatterns pattern, int slot);
void ResetKeysSettings(TKeysSettings& keys);
void SwapKeys(TAastraKey& a, TAastraKey& b);
QString DigitsOnly(const QString& text);
