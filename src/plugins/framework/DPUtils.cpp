#include "DPUtils.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

namespace {

bool ask(IDevicePluginServant* s, std::uint32_t message, std::uintptr_t params, std::uintptr_t& out) {
  if (!s) return false;
  out = 0;
  try {
    return s->PerformMessage(message, params, &out);
  } catch (...) {
    return false;
  }
}

std::int32_t ask_number(IDevicePluginServant* s, std::uint32_t message, std::int32_t def) {
  std::uintptr_t out = 0;
  return ask(s, message, 0, out) ? static_cast<std::int32_t>(out) : def;
}

bool ask_flag(IDevicePluginServant* s, std::uint32_t message) {
  std::uintptr_t out = 0;
  return ask(s, message, 0, out) && out == 1;
}

QString ask_text(IDevicePluginServant* s, std::uint32_t message, std::uintptr_t params, const QString& def) {
  std::uintptr_t out = 0;
  if (!ask(s, message, params, out) || out == 0) return def;
  return DLLStrGetFree(reinterpret_cast<PAnsiString>(out), s);
}

void ask_list(IDevicePluginServant* s, std::uint32_t message, TDPStringList& list) {
  list.Clear();
  std::uintptr_t out = 0;
  if (ask(s, message, 0, out) && out != 0) list = *reinterpret_cast<const TDPStringList*>(out);
}

void ask_list(IDevicePluginServant* s, std::uint32_t message, QStringList& list) {
  TDPStringList full;
  ask_list(s, message, full);
  list = full.Strings;
}

}  // namespace

void DPS_GetLocationsList(IDevicePluginServant* s, TDPLocationList& list) {
  list.Clear();
  std::uintptr_t out = 0;
  if (!ask(s, DPM_LOCATIONS, 0, out)) return;
  if (out != 0) {
    const auto* array = reinterpret_cast<const TdpLocationStructArray*>(out);
    for (const TdpLocationStruct& loc : *array) {
      list.Items.append(TLocationInfo{loc.ID});
      list.Names.append(qtvcl::CodePage1252::ToUnicode(DLLStrGet(loc.Name)));
    }
  }
  std::uintptr_t ignored = 0;
  ask(s, DPM_FREE_LOCATIONS, out, ignored);
}

void DPS_FreeLocationsList(IDevicePluginServant*, TDPLocationList& list) { list.Clear(); }

std::int32_t DPS_GetFirstFreeNumber(IDevicePluginServant* s, const QByteArray& prefix, std::int32_t def) {
  std::uintptr_t out = 0;
  return ask(s, DPM_FIRST_FREE_NUMBER, reinterpret_cast<std::uintptr_t>(prefix.constData()), out)
             ? static_cast<std::int32_t>(out)
             : def;
}

std::uint32_t DPS_GetMainIP(IDevicePluginServant* s, std::uint32_t def) {
  std::uintptr_t out = 0;
  return ask(s, DPM_MAIN_IP, 0, out) ? static_cast<std::uint32_t>(out) : def;
}

QString DPS_GetDomain(IDevicePluginServant* s, const QString& def) { return ask_text(s, DPM_DOMAIN, 0, def); }
std::int32_t DPS_GetSubsExpTime(IDevicePluginServant* s, std::int32_t def) { return ask_number(s, DPM_SUBS_EXP_TIME, def); }
std::int32_t DPS_GetFirstRTPPort(IDevicePluginServant* s, std::int32_t def) { return ask_number(s, DPM_FIRST_RTP_PORT, def); }
std::int32_t DPS_GetUDPPort(IDevicePluginServant* s, std::int32_t def) { return ask_number(s, DPM_UDP_PORT, def); }
std::int32_t DPS_GetSecondUDPPort(IDevicePluginServant* s, std::int32_t def) {
  return ask_number(s, DPM_SECOND_UDP_PORT, def);
}
std::int32_t DPS_GetDTMFPayloadType(IDevicePluginServant* s, std::int32_t def) {
  return ask_number(s, DPM_DTMF_PAYLOAD_TYPE, def);
}
QString DPS_GetVMExtension(IDevicePluginServant* s, const QString& def) { return ask_text(s, DPM_VM_EXTENSION, 0, def); }
std::int32_t DPS_GetProfileDevicesCount(IDevicePluginServant* s, IDeviceProfile* profile, std::int32_t def) {
  std::uintptr_t out = 0;
  return ask(s, DPM_PROFILE_DEVICES_COUNT, reinterpret_cast<std::uintptr_t>(profile), out)
             ? static_cast<std::int32_t>(out)
             : def;
}
std::int32_t DPS_GetTCPPort(IDevicePluginServant* s, std::int32_t def) { return ask_number(s, DPM_TCP_PORT, def); }
std::int32_t DPS_GetTLSPort(IDevicePluginServant* s, std::int32_t def) { return ask_number(s, DPM_TLS_PORT, def); }
QString DPS_GetConfigDir(IDevicePluginServant* s) { return ask_text(s, DPM_CONFIG_DIR, 0, QString()); }
std::int32_t DPS_GetRegExpTime(IDevicePluginServant* s, std::int32_t def) { return ask_number(s, DPM_REG_EXP_TIME, def); }
std::int32_t DPS_GetMinRegExpInterval(IDevicePluginServant* s, std::int32_t def) {
  return ask_number(s, DPM_MIN_REG_EXP_INTERVAL, def);
}
QString DPS_GetVelmLocation(IDevicePluginServant* s, const QString& def) { return ask_text(s, DPM_VELM_LOCATION, 0, def); }
QString DPS_GetPageExtension(IDevicePluginServant* s, const QString& def) { return ask_text(s, DPM_PAGE_EXTENSION, 0, def); }

void DPS_GetGroupPickupRange(IDevicePluginServant* s, std::int32_t& low, std::int32_t& high) {
  std::uintptr_t out = 0;
  if (ask(s, DPM_GROUP_PICKUP_RANGE, 0, out)) {
    low = static_cast<std::int32_t>(out & 0xFFFFu);
    high = static_cast<std::int32_t>((out >> 16) & 0xFFFFu);
  } else {
    low = high = 0;
  }
}

bool DPS_CanModify(IDevicePluginServant* s) { return ask_flag(s, DPM_CAN_MODIFY); }
void DPS_GetAllIPAddresses(IDevicePluginServant* s, QStringList& list) { ask_list(s, DPM_ALL_IP_ADDRESSES, list); }
void DPS_GetAllIPAddresses(IDevicePluginServant* s, TDPStringList& list) { ask_list(s, DPM_ALL_IP_ADDRESSES, list); }
void DPS_GetVelmnetworkNodes(IDevicePluginServant* s, QStringList& list) { ask_list(s, DPM_NETWORK_NODES, list); }
void DPS_GetVelmnetworkNodes(IDevicePluginServant* s, TDPStringList& list) { ask_list(s, DPM_NETWORK_NODES, list); }
QString DPS_GetVelmnetworkNodeIP(IDevicePluginServant* s, std::int32_t node) {
  return ask_text(s, DPM_NETWORK_NODE_IP, static_cast<std::uintptr_t>(node), QString());
}
std::int32_t DPS_GetDefaultFailoverNodeId(IDevicePluginServant* s) { return ask_number(s, DPM_DEFAULT_FAILOVER_NODE, -1); }
std::int32_t DPS_GetHomeNodeId(IDevicePluginServant* s) { return ask_number(s, DPM_HOME_NODE, -1); }
bool DPS_VelmnetworkExists(IDevicePluginServant* s) { return ask_flag(s, DPM_NETWORK_EXISTS); }
bool DPS_GetVelmPlatform(IDevicePluginServant* s) { return ask_flag(s, DPM_VELM_PLATFORM); }
bool DPS_ShowCNValidation(IDevicePluginServant* s) { return ask_flag(s, DPM_SHOW_CN_VALIDATION); }
void DPS_GetFiles(IDevicePluginServant* s, std::int32_t fileType, QStringList& list) {
  ask_list(s, fileType == IO_HTTPS ? DPM_HTTPS_FILES : DPM_TFTP_FILES, list);
}

std::int32_t GetProfileIndexFromProfilesList(IDeviceProfileList* list, std::int64_t id) {
  if (!list) return -1;
  const std::int32_t n = list->getProfilesCount();
  for (std::int32_t i = 0; i < n; ++i) {
    IDeviceProfile* p = list->getProfile(i);
    if (p && p->getProfileID() == id) return i;
  }
  return -1;
}

void GetProfilesStringList(IDeviceProfileList* list, TDPProfileStrings& strings, bool sort) {
  strings.Names.clear();
  strings.Profiles.clear();
  std::vector<std::pair<QString, IDeviceProfile*>> entries;
  for (std::int32_t i = 0; list && i < list->getProfilesCount(); ++i) {
    IDeviceProfile* p = list->getProfile(i);
    if (p) entries.emplace_back(qtvcl::CodePage1252::ToUnicode(DPNameText(p->getName())), p);
  }
  if (sort)
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
  for (const auto& [name, profile] : entries) {
    strings.Names << name;
    strings.Profiles << profile;
  }
}

IDeviceProfile* GetProfileFromStringList(const TDPProfileStrings& strings, std::int32_t index) {
  return strings.Profiles.value(index, nullptr);
}

std::int32_t FindProfileIndexInStringList(const TDPProfileStrings& strings, std::int64_t id) {
  for (std::int32_t i = 0; i < strings.Profiles.size(); ++i)
    if (strings.Profiles[i]->getProfileID() == id) return i;
  return -1;
}

std::int64_t GetLocationFromStringList(const TDPLocationList& list, std::int32_t index) {
  return list.Items.value(index, TLocationInfo{}).ID;
}

std::int32_t FindLocationIndexInStringList(const TDPLocationList& list, std::int64_t id) {
  for (std::int32_t i = 0; i < list.Items.size(); ++i)
    if (list.Items[i].ID == id) return i;
  return -1;
}

bool SplitIPandPort(const QString& address, QString& ip, std::int32_t& port) {
  const auto colon = address.indexOf(QLatin1Char(':'));
  if (colon < 0) return false;
  ip = address.left(colon);
  bool ok = false;
  const int p = address.mid(colon + 1).toInt(&ok);
  port = ok ? p : 0;
  return true;
}

std::int32_t GetCodecsValue(const QList<int>& codecTypes) {
  std::int32_t mask = 0;
  for (int t : codecTypes)
    if (t >= 0 && t < 32) mask |= std::int32_t(1u << t);
  return mask;
}

QString FirstCharOutside1252(const QString& text) {
  unsigned char byte = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (qtvcl::CodePage1252::ByteOf(text.at(i), byte)) continue;
    const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    return text.mid(i, pair ? 2 : 1);
  }
  return QString();
}

QString Check1252(const QString& text, const QString& setting, bool secret) {
  const QString bad = FirstCharOutside1252(text);
  if (bad.isEmpty()) return QString();
  // A secret's characters stay out of messages.
  if (secret) return QStringLiteral("Invalid character in ") + setting;
  const char32_t code = bad.size() == 2 ? QChar::surrogateToUcs4(bad.at(0), bad.at(1)) : bad.at(0).unicode();
  return sInvalidCharacter_Fmt.arg(QStringLiteral("U+%1").arg(quint32(code), 4, 16, QLatin1Char('0')).toUpper(), setting);
}
