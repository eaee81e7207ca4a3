// Requests to the host's servant, each with the default used when there is no servant or the
// host does not answer, and the small list routines for profiles and locations.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "DPStrings.h"
#include "plugins/sdk/DevicePluginSDK.h"

// Servant message numbers.
enum : std::uint32_t {
  DPM_FIRST_FREE_NUMBER = 1,
  DPM_LOCATIONS = 2,
  DPM_FREE_LOCATIONS = 3,
  DPM_MAIN_IP = 4,
  DPM_UDP_PORT = 5,
  DPM_DOMAIN = 6,
  DPM_REG_EXP_TIME = 7,
  DPM_SUBS_EXP_TIME = 8,
  DPM_FIRST_RTP_PORT = 9,
  DPM_DTMF_PAYLOAD_TYPE = 10,
  DPM_VM_EXTENSION = 11,
  DPM_PAGE_EXTENSION = 12,
  DPM_ALL_IP_ADDRESSES = 13,
  DPM_MIN_REG_EXP_INTERVAL = 14,
  DPM_VELM_LOCATION = 15,
  DPM_GROUP_PICKUP_RANGE = 16,
  DPM_CAN_MODIFY = 17,
  DPM_PROFILE_DEVICES_COUNT = 18,
  DPM_TFTP_FILES = 19,
  DPM_NETWORK_NODES = 20,
  DPM_NETWORK_NODE_IP = 21,
  DPM_DEFAULT_FAILOVER_NODE = 22,
  DPM_HOME_NODE = 23,
  DPM_NETWORK_EXISTS = 24,
  DPM_SECOND_UDP_PORT = 25,
  DPM_TCP_PORT = 32,
  DPM_TLS_PORT = 33,
  DPM_SHOW_CN_VALIDATION = 34,
  DPM_HTTPS_FILES = 35,
  DPM_CONFIG_DIR = 36,
  DPM_VELM_PLATFORM = 38,
};
inline constexpr std::int32_t IO_HTTPS = 49;

// One entry of the location list: the location's id (its name is the entry's text).
struct TLocationInfo {
  std::int64_t ID = 0;
};
struct TDPLocationList {
  QStringList Names;
  QList<TLocationInfo> Items;  // one per name, in the same order
  void Clear() {
    Names.clear();
    Items.clear();
  }
};

void DPS_GetLocationsList(IDevicePluginServant* s, TDPLocationList& list);
void DPS_FreeLocationsList(IDevicePluginServant* s, TDPLocationList& list);
std::int32_t DPS_GetFirstFreeNumber(IDevicePluginServant* s, const QByteArray& prefix, std::int32_t def);
std::uint32_t DPS_GetMainIP(IDevicePluginServant* s, std::uint32_t def);
QString DPS_GetDomain(IDevicePluginServant* s, const QString& def);
std::int32_t DPS_GetSubsExpTime(IDevicePluginServant* s, std::int32_t def);
std::int32_t DPS_GetFirstRTPPort(IDevicePluginServant* s, std::int32_t def);
std::int32_t DPS_GetUDPPort(IDevicePluginServant* s, std::int32_t def);
std::int32_t DPS_GetSecondUDPPort(IDevicePluginServant* s, std::int32_t def);
std::int32_t DPS_GetDTMFPayloadType(IDevicePluginServant* s, std::int32_t def);
QString DPS_GetVMExtension(IDevicePluginServant* s, const QString& def);
// The number of devices that use the profile.
std::int32_t DPS_GetProfileDevicesCount(IDevicePluginServant* s, IDeviceProfile* profile, std::int32_t def);
std::int32_t DPS_GetTCPPort(IDevicePluginServant* s, std::int32_t def);
std::int32_t DPS_GetTLSPort(IDevicePluginServant* s, std::int32_t def);
QString DPS_GetConfigDir(IDevicePluginServant* s);
std::int32_t DPS_GetRegExpTime(IDevicePluginServant* s, std::int32_t def);
std::int32_t DPS_GetMinRegExpInterval(IDevicePluginServant* s, std::int32_t def);
QString DPS_GetVelmLocation(IDevicePluginServant* s, const QString& def);
QString DPS_GetPageExtension(IDevicePluginServant* s, const QString& def);
void DPS_GetGroupPickupRange(IDevicePluginServant* s, std::int32_t& low, std::int32_t& high);
bool DPS_CanModify(IDevicePluginServant* s);
void DPS_GetAllIPAddresses(IDevicePluginServant* s, QStringList& list);
// The system's addresses, each with its own SIP port.
void DPS_GetAllIPAddresses(IDevicePluginServant* s, TDPStringList& list);
void DPS_GetVelmnetworkNodes(IDevicePluginServant* s, QStringList& list);
// With each node's member id (0 for the default entry).
void DPS_GetVelmnetworkNodes(IDevicePluginServant* s, TDPStringList& list);
QString DPS_GetVelmnetworkNodeIP(IDevicePluginServant* s, std::int32_t node);
std::int32_t DPS_GetDefaultFailoverNodeId(IDevicePluginServant* s);
std::int32_t DPS_GetHomeNodeId(IDevicePluginServant* s);
bool DPS_VelmnetworkExists(IDevicePluginServant* s);
bool DPS_GetVelmPlatform(IDevicePluginServant* s);
bool DPS_ShowCNValidation(IDevicePluginServant* s);
void DPS_GetFiles(IDevicePluginServant* s, std::int32_t fileType, QStringList& list);

std::int32_t GetProfileIndexFromProfilesList(IDeviceProfileList* list, std::int64_t id);

// The profiles of a host's list by name, each with its profile (valid while the host's list lives).
struct TDPProfileStrings {
  QStringList Names;
  QList<IDeviceProfile*> Profiles;
};
// Refills `strings` from the host's list; with `sort`, ordered by name ignoring case.
void GetProfilesStringList(IDeviceProfileList* list, TDPProfileStrings& strings, bool sort);
IDeviceProfile* GetProfileFromStringList(const TDPProfileStrings& strings, std::int32_t index);
// Index of the profile of that id; -1 when none.
std::int32_t FindProfileIndexInStringList(const TDPProfileStrings& strings, std::int64_t id);
// The location id of an entry filled by DPS_GetLocationsList (0 outside the list).
std::int64_t GetLocationFromStringList(const TDPLocationList& list, std::int32_t index);
// Index of the location of that id; -1 when none.
std::int32_t FindLocationIndexInStringList(const TDPLocationList& list, std::int64_t id);
// "10.0.0.1:5070" gives the address and 5070 (0 when no number); false without a ":".
bool SplitIPandPort(const QString& address, QString& ip, std::int32_t& port);
// Bit i set for every codec type i in the set.
std::int32_t GetCodecsValue(const QList<int>& codecTypes);

// Texts kept as Windows-1252 bytes (the settings tree, the host's short strings).
// The first character of `text` that has no Windows-1252 byte (both halves of a surrogate pair);
// an empty text when every one has.
QString FirstCharOutside1252(const QString& text);
// sInvalidCharacter_Fmt with that character and `setting`; an empty text when the text fits.
// Conflict messages are 8-bit texts themselves, so the character is named by its code ("U+0416").
QString Check1252(const QString& text, const QString& setting, bool secret = false);
