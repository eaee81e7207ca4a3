// Small services of the central lists: checks of typed extensions and service names, counters of
// a user import, the device-type feature lists answered by the plug-ins, and the text-to-speech
// language lists of combo boxes.
#pragma once

#include "common/IP4IntervalIndex.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

class QComboBox;
class TVelmUserList;
class TUniqueStringIndex;
class TDIDIndex;
struct t_dhcp_cfg;
struct t_dhcp_options;

// ---- emergency numbers and voice-mixer slots ---------------------------------------------------

// Whether some location has an emergency route with that number (replaceable; by default the
// call-routing module's locations).
std::function<bool(const QString&)>& EmergencyNumberLookup();
bool AnyLocationHasEmergencyNumber(const QString& number);

// The number of voice-mixer slots of the conference server, as the configuration mirror
// installs it (none: no slots).
std::function<int()>& ConferenceSlotCountLookup();

// ---- system services ---------------------------------------------------------------------------

// What the checks here need of a system-service list (services marked deleted never count).
struct TServiceNumbers {
  QString Extension, VoiceDID, FaxDID;
  QStringList InboundDIDs;
};
class TSysServiceQueries {
public:
  virtual ~TSysServiceQueries() = default;
  // Ignoring case.
  virtual bool HasServiceWithExtension(const QString& extension) const = 0;
  // A call group with that inbound extension, ignoring case.
  virtual bool HasServiceWithInbExtension(const QString& extension) const = 0;
  // Exactly that name.
  virtual bool HasServiceNamed(const QString& name) const = 0;
  virtual void CollectIndexes(TUniqueStringIndex* extensions, TDIDIndex* dids) const = 0;
  // The numbers of an object this list filed in an index, or nullopt for any other object.
  virtual std::optional<TServiceNumbers> Describe(const void* object) const = 0;
};
// The global system services (the central lists install their services list).
std::function<const TSysServiceQueries*()>& GlobalSysServices();

// Whether the global dial plan, or else the special dial plan, has an entry for the number
// (replaceable; by default the call-routing module's plans).
std::function<bool(const QString&)>& DialPlanEntryLookup();

// ---- extension checks --------------------------------------------------------------------------

// The text with every character outside `allowed` removed.
QString StripSymbols(const QString& text, const QString& allowed);
// The shorter text first; texts of equal length compared ignoring case.
int CompareExtension(const QString& a, const QString& b);
// Whether `text` names the service `name` (any case), alone or with a "." and a number after its
// last "."; n is that number, else the largest 32-bit value.
bool ExtractServiceExt(const QString& name, const QString& text, int& n);
bool IsValidMixerSlot(const QString& text);
bool IsValidConferenceId(const QString& text);
// Some user has that login, or some service that name, extension or inbound extension. Null
// lists stand for the global ones.
bool AnyServiceOrUserWithExtension(const QString& text, const TVelmUserList* users, const TSysServiceQueries* services);
// Whether the typed extension reaches a user, a service, a reserved service or the dial plan;
// otherwise false with the error text. Null lists stand for the global ones (users loaded when
// empty).
bool CheckExtension(const QString& text, TVelmUserList* users, const TSysServiceQueries* services, QString& error);
// The mailbox a voice-mail address names ("voicemail.608.2" -> "608"), or an empty text.
QString VoiceMailBoxNumber(const QString& text);

// ---- import counters ---------------------------------------------------------------------------

class TImportStatistics {
public:
  enum : int { Impotrted = 0, Updated = 1, RecordCount = 2 };
  qint32 GetStatistic(int index) const { return FStat.at(size_t(index)); }
  void SetStatistic(int index, qint32 value) { FStat.at(size_t(index)) = value; }

private:
  std::array<qint32, 3> FStat{};
};

// ---- device feature lists ----------------------------------------------------------------------

enum : quint32 {
  dpfAll = 1, dpfWithProfile = 2, dpfAnalog = 3, dpfDebug = 4, dpfUpdatable = 5, dpfTestModels = 6,
  dpfWithMAC = 8, dpfDisabled = 0xC0000000u
};

struct TDeviceFeatureLists {
  QStringList All, WithProfile, Analog, Debug, Updatable, TestModels, Disabled, WithMAC;
};
// The lists (empty before InitFeatureLists and after FreeFeatureLists).
const TDeviceFeatureLists& DeviceFeatureLists();

// The names of the device types with the feature, sorted, from the loaded plug-ins.
void FillFeatureList(quint32 feature, QStringList& list);
QStringList CreateFeatureList(quint32 feature);
void InitFeatureLists();
void FreeFeatureLists();
// The type is in the list, compared ignoring case.
bool HasFeature(const QStringList& list, const QString& deviceType);
bool DP_Available(const QString& deviceType);
bool DP_HasProfile(const QString& deviceType);
bool DP_HasMAC(const QString& deviceType);
bool DP_IsAnalog(const QString& deviceType);
bool DP_IsDebug(const QString& deviceType);
bool DP_Disabled(const QString& deviceType);
bool DP_Unknown(const QString& deviceType);

// ---- language lists ----------------------------------------------------------------------------

// The system's text-to-speech languages (description, id item object), then optionally
// "SYSTEM LANGUAGE" (1000) and "CALL LANGUAGE" (999).
void FillComboLanguages(QComboBox& combo, bool addSystemLanguage, bool addCallLanguage);
// "SYSTEM LANGUAGE" (0), then every language with its id + 1.
void FillComboUserLanguages(QComboBox& combo);

// ---- the system DHCP server's range ------------------------------------------------------------

// The DHCP server's address range as one interval of the IPv4 interval registry; a server that is
// not in use intersects nothing.
class TVelmDHCPInterval : public TIP4OneInterval {
public:
  TVelmDHCPInterval() : TIP4OneInterval(this) {}
  bool IsUsed = false;
  // Reads the system's DHCP configuration into this interval.
  void Load() override;
  bool HasIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry) override;
};

class TDHCPManager {
public:
  static TDHCPManager& GetInstance();
  // Reads the system's DHCP configuration and updates the global interval. The caller frees the
  // result's texts (t_dhcp_cfg_Free).
  void RetrieveDHCP(t_dhcp_cfg& result);
  void UpdateVelmDHCPInterval(const t_dhcp_cfg& config);
  // Empties the four text pointers of an options record (nothing is freed).
  static void InitDHCPSubnetCfgByNulls(t_dhcp_options& options);
};
