// The in-memory model of one Polycom device profile: phone model and software version,
// registration numbers, codecs, regional, audio, network and provisioning settings and the
// administrator's custom XML blocks.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "DPClassLib.h"  // the codec types the phone families share

// The enumerators take their values by position, 0 for plk_IP300 to 22 for plk_IP7000, so a model
// inserted in the middle shifts the numbers of those after it.
enum TPolycomType : std::int32_t {
  plk_IP300, plk_IP301, plk_IP320, plk_IP321, plk_IP330, plk_IP331, plk_IP335, plk_IP430, plk_IP450,
  plk_IP500, plk_IP501, plk_IP550, plk_IP560, plk_IP600, plk_IP601, plk_IP650, plk_IP670, plk_vvx500,
  plk_vvx1500, plk_IP4000, plk_IP5000, plk_IP6000, plk_IP7000
};
// Has to equal the number of enumerators in TPolycomType; a model added there needs this count
// raised too.
inline constexpr int kPolycomModelCount = 23;

enum TPolycomSoftwareVersion : std::int32_t { psv20 = 0, psv33 = 1 };
QString PolycomVersionName(TPolycomSoftwareVersion v);

enum TSNTPTypeEnum : std::int32_t { sntpDHCP, sntpFixed };
enum TProvServerAddressTypeEnum : std::int32_t { psaVelm, psaFixed, psaDHCP, psaUnknown };
enum TProvProtocolTypeEnum : std::int32_t { pppFTP, pppTFTP, pppHTTP, pppHTTPS, pppFTPS, pppInvalid };
enum TPolyRegistrarSourceEnum : std::int32_t {
  plrsExternalAddress, plrsSpecifiedAddress, plrsDomain, plrsDNS, plrsDontReg, plrsRedundancy
};
enum TPolySIPTransportType : std::int32_t { psipUDP, psipTCP, psipTLS };
enum TOutboundProxySourceEnum : std::int32_t {
  obpsExternalAddress, obpsSpecifiedAddress, obpsDomain, obpsDNS
};
inline constexpr int kPolyCodecCount = kVoiceCodecTypeCount;

QString RegistrarSourceName(TPolyRegistrarSourceEnum s);
QString OutboundProxySourceName(TOutboundProxySourceEnum s);
QString SIPTransportDisplay(TPolySIPTransportType t);  // "UDP", "TCP", "TLS"
QString SIPTransportPhoneValue(TPolySIPTransportType t);  // "UDPOnly", "TCPOnly", "TLS"

// One codec has two configuration names because the key sets differ between the software versions;
// the version decides which of Key and Key33 applies.
struct TPolyCodecInfo {
  const char* Display;
  const char* Key;    // 3.2.x keys and settings-tree names
  const char* Key33;  // 3.3.0 keys
};
const TPolyCodecInfo& PolyCodecInfo(TVoiceCodecType t);

struct TModelInfo {
  TPolycomType Model;
  const char* Name;
  const char* PartNum;
  bool V20, V33;
  int Series;  // index of the model's series
  int Lines;
  int Slots;
  const char* PostfixPrefKey;
  // Every value other than psv20 is answered from V33, so a further software version would need
  // its own flag and its own case here.
  bool Supports(TPolycomSoftwareVersion v) const { return v == psv20 ? V20 : V33; }
  QString GetDefaultSipAppName() const;
};
const TModelInfo& PolycomModelInfo(TPolycomType m);
// The model whose display name equals the text (case ignored), else the model at `def`.
TPolycomType ModelFromName(const QString& text, int def);
QStringList PolycomModelNames();  // the 23 display names in table order
bool LanguageSupported(TPolycomType model, int languageNumber);
bool CodecSupported(TPolycomType model, TVoiceCodecType codec);

// The 18 phone languages, numbered from 1.
struct TPolyLanguage {
  const char* Id;
  const char* Display;
};
inline constexpr int kPolyLanguageCount = 18;
const TPolyLanguage& PolyLanguage(int number);  // 1-based
// The 0 lies below the first valid number: test for it before the result goes to PolyLanguage or,
// less one, indexes a per-language list, where it would become -1.
int PolyLanguageNumber(const QString& id);       // 0 when unknown
inline const char* const kPolyDefaultLanguage = "English_United_States";

// Declared ahead because a codec points back to the list that holds it, while the list owns its
// codecs.
class TPolycomVoiceCodecs;

// One codec entry of a profile. Visibility and priority are separate: Visible belongs with the
// visible_ list of the parent, while the priority alone tells whether the codec is enabled.
struct TPolycomVoiceCodec {
  TVoiceCodecType CodecType = vcG722;
  int Payload = 20, MinJit = 40, MaxJit = 160;
  // Not owning. The list destroys its codecs, so a codec pointer kept elsewhere must not be used
  // once the list is cleared or gone.
  TPolycomVoiceCodecs* ParentList = nullptr;
  bool Visible = false;
  int Priority = 0;
  // Priority 0 is reserved as the mark for disabled, so an enabled codec needs a priority other
  // than 0.
  bool Disabled() const { return Priority == 0; }
  void SetDisabled(bool v);
  void SetVisible(bool v);
  void Assign(const TPolycomVoiceCodec& source);
};

// Keeps each codec once in all_, which owns it, and refers to the shown ones from visible_. The
// unique_ptr members rule out plain copying, so a copy is made with AssignFrom, which can set the
// parent pointers right.
class TPolycomVoiceCodecs {
 public:
  TPolycomVoiceCodec* Add(TVoiceCodecType type);
  int Count() const { return static_cast<int>(all_.size()); }
  int VisibleCount() const { return static_cast<int>(visible_.size()); }
  // The index is not checked and has to be 0 to Count() - 1; a negative one turns into a huge
  // position through the cast.
  TPolycomVoiceCodec* Items(int i) const { return all_[static_cast<std::size_t>(i)].get(); }
  // Counts positions among the visible codecs only, so an index valid for Items can be out of
  // range here.
  TPolycomVoiceCodec* VisibleItems(int i) const { return visible_[static_cast<std::size_t>(i)]; }
  int VisibleIndexOf(const TPolycomVoiceCodec* c) const;
  int GetHighestPriority() const;
  void AdjustPriorities();
  void SortByPriority();
  void Clear();
  void ShowCodec(TPolycomVoiceCodec* c);
  void HideCodec(TPolycomVoiceCodec* c);
  // Gives a copy of the list (the codecs' parent is the copy).
  void AssignFrom(const TPolycomVoiceCodecs& other);

 private:
  // Held by pointer so that a codec keeps its address when the vector grows or is reordered;
  // visible_ relies on that.
  std::vector<std::unique_ptr<TPolycomVoiceCodec>> all_;
  // Points to objects owned by all_. A codec has to leave this list before it is destroyed, or the
  // entry dangles.
  std::vector<TPolycomVoiceCodec*> visible_;
};

struct TOutboundProxySettings {
  TOutboundProxySourceEnum Source = obpsExternalAddress;
  QString Address;
  int Port = 0;
};

struct TRegNumber {
  int Number = 1;
  int Expires = 3600;
  TPolyRegistrarSourceEnum RegistrarSource = plrsExternalAddress;
  TPolyRegistrarSourceEnum OldRegistrarSource = plrsExternalAddress;
  TPolySIPTransportType SIPTransport = psipUDP;
  QString Address;
  int Port = 0;
  QString Hostname;
  TOutboundProxySettings OutboundProxy;
  QString VoiceMailExt;
  QString VoiceMailMode;
  bool Failover = false;
  QString FailoverAddress;
  int FailoverPort = 0;
  // Depends on the source alone: Address and Port may hold text and numbers from an earlier choice
  // without changing the answer.
  bool IsVelm() const { return RegistrarSource == plrsExternalAddress; }
};

// Owns the registrations of a profile. The pointers given out by Numbers stay valid while other
// entries are added, and end with Clear or the removal of their entry.
class TRegistrationNumbers {
 public:
  TRegNumber* AddRegNumber();
  void DeleteRegNumber(TRegNumber* reg);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // The index is a position in the list and not the Number field of the registration; it is not
  // checked against Count().
  TRegNumber* Numbers(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  int IndexOf(const TRegNumber* r) const;
  bool AlreadyhasExtAddr() const { return ExtAddrCount() > 0; }
  int ExtAddrCount() const;
  int ExtAddrNumber() const;
  int GetVelmRegistrationIndex() const;
  int GetRedundancyNumberIndex() const;
  int GetOutOfBoundsNumber(int max) const;
  int GetFirstDuplicateNumber() const;
  int GetFirstOutOfSeqNumber() const;

 private:
  std::vector<std::unique_ptr<TRegNumber>> items_;
};

// Lies outside the range 0 to 63, so it cannot be mistaken for a real value. Zero could not serve
// as the mark, because 0 is a valid setting.
inline constexpr std::uint32_t kPolyDscpUnset = 0xFFFFFFFFu;
// A number 0..63 or a per-hop behaviour name; anything else is unset.
std::uint32_t DscpFromText(const QString& text);

// Groups the settings of one profile with their defaults. It cannot be copied by plain assignment,
// since the registration and codec lists hold unique_ptr entries; a copy has to treat these two
// member by member.
class TPolycomProfileSettings {
 public:
  TPolycomProfileSettings();

  TRegistrationNumbers RegistrationNumbers;
  TPolycomType Model = plk_IP300;
  int ExpansionSlots = 0;
  TPolycomSoftwareVersion Version = psv20;
  QString SipAppFileName;
  TPolycomVoiceCodecs VoiceCodes;

  TSNTPTypeEnum SNTPType = sntpDHCP;
  QString SNTPAddress, PrimaryDNS, SecondaryDNS;
  bool EnableVLAN = false;
  int VLANID = 0, CoSVoiceRTP = 5, CoSCallControlSIP = 2, CoSOther = 2;
  TProvServerAddressTypeEnum ProvServerAddressType = psaVelm;
  QString ProvServerAddress;
  TProvProtocolTypeEnum ProvProtocolType = pppTFTP;
  QString ProvFTPUser, ProvFTPPassword;
  int GMTOffset = -28800;
  QString LocalUserPassword, LocalAdminPassword;
  bool WelcomSound = true, OneTouchVoiceMail = true, EnableCallPark = true, AutoAnswerIntercom = true;
  int ImpossibleMatchHandling = 2;
  bool HeaderWarningEnable = true;
  bool Inband = false, RFC2833 = true;
  int RFC2833Payload = 101;
  bool SRTP = false;
  // Both start as unset, which differs from 0; code that writes them out has to test for
  // kPolyDscpUnset first.
  std::uint32_t RTPDSCP = kPolyDscpUnset, SIPDSCP = kPolyDscpUnset;
  int RTPStartingPort = 2222;
  bool HoldReminder = false;
  std::uint16_t HoldReminderPeriod = 60, HoldReminderStartDelay = 1;
  bool SilenceSuppression = false;
  QString Language = QString::fromLatin1(kPolyDefaultLanguage);
  // Language numbers start at 1 and list positions at 0: language 18 has its entry at position 17.
  QList<int> DayAndMonthFormat;  // per language number - 1
  QStringList DateFormat;
  QList<int> TimeFormat;

  const TModelInfo& ModelInfo() const { return PolycomModelInfo(Model); }
  // Worked out anew from Model and ExpansionSlots at each call, so a change of either shows at
  // once. Each slot adds 12 lines: a model with 6 lines and 2 slots in use gives 6 + 2 * 12 = 30.
  int MaxLineNumber() const { return ModelInfo().Lines + ExpansionSlots * 12; }

  // Custom XML block per root element name, in insertion order.
  QString CustomSetting(const QString& name) const;
  void SetCustomSetting(const QString& name, const QString& value);
  bool CustomSettingExists(const QString& name) const;
  int CustomSettingCount() const { return static_cast<int>(customNames_.size()); }
  // Valid for 0 to CustomSettingCount() - 1; the same index given to CustomSettingValue yields the
  // block that belongs to this name.
  QString GetCustomSettingName(int i) const { return customNames_[i]; }
  QString CustomSettingValue(int i) const { return customValues_[i]; }
  void DeleteCustomSetting(const QString& name);

 private:
  // Parallel lists: position i of one belongs to position i of the other, so an insertion or
  // removal has to be made in both.
  QStringList customNames_, customValues_;
};
