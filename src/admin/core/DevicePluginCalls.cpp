#include "core/DevicePluginCalls.h"

#include "common/DebugOutput.h"
#include "common/Tools.h"
#include "core/DPServants.h"
#include "core/FileIO.h"
#include "dphost/DPHostObject.h"
#include "dphost/DevicePlugin2IPC.h"
#include "dphost/PluginManager.h"
#include "plugins/sdk/DLLStr.h"
#include "plugins/sdk/DevicePluginSDK.h"
#include "qtvcl/CodePage1252.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

// The system's TFTP provisioning area.
constexpr std::int32_t kTFTPArea = 14;

QByteArray nameText(const TdpNameString* s) { return s ? DPNameText(*s) : QByteArray(); }

TdpIPAddressRec address(const TDPAddress& a) {
  TdpIPAddressRec r;
  r.version = a.Version;
  if (a.Version == 6)
    std::memcpy(r.ip6, a.IP6.data(), 16);
  else
    r.ip4 = a.IP4;
  return r;
}

// A profile as the plug-in sees it: a copy of the values, which the plug-in may change.
class TProfileIntf final : public TDPHostObject<IDeviceProfile> {
public:
  explicit TProfileIntf(const TDPProfileValues& v) : V(v) {}
  TDPProfileValues V;

  std::int64_t getProfileID() override { return DBID_IPC2DP(V.ProfileID); }
  TdpNameString getDeviceType() override { return DPNameString(V.DeviceType); }
  bool getSyslogIfNotRegistered() override { return V.SyslogIfNotRegistered; }
  std::int32_t getCodecs() override { return V.Codecs; }
  std::int32_t getNumberOfLines() override { return V.NumberOfLines; }
  bool getHasAnalogLine() override { return V.HasAnalogLine; }
  bool getSupportsConferences() override { return V.SupportsConferences; }
  bool getSendsSIPRegister() override { return V.SendsSIPRegister; }
  bool getUnsolicitedMWI() override { return V.UnsolicitedMWI; }
  bool getSupportsEarlyMedia() override { return V.SupportsEarlyMedia; }
  bool getSupportsAssertedIdentity() override { return V.SupportsAssertedIdentity; }
  TdpDeviceDisplayType getDisplayType() override { return TdpDeviceDisplayType(DeviceDisplayType_IPC2DP(V.DisplayType)); }
  bool getSupportsPage() override { return V.SupportsPage; }
  bool getSupportsIM() override { return V.SupportsIM; }
  bool getPrefixExtCalls() override { return V.PrefixExtCalls; }
  bool getAllowLocationSpecOnPhone() override { return V.AllowLocationSpecOnPhone; }
  TdpNameString getName() override { return DPNameString(V.Name); }
  bool getGetsStaticIP() override { return V.GetsStaticIP; }
  bool getIsDHCPServer() override { return V.IsDHCPServer; }
  PAnsiString getCustom() override { return DLLStrSet(V.Custom); }
  bool getSupportsSIPBasedUpdate() override { return V.SupportsSIPBasedUpdate; }
  bool getIsDefault() override { return V.IsDefault; }
  std::uint32_t getVersion() override { return V.Version; }
  bool getUpdateDevicesRequired() override { return V.UpdateDevicesRequired; }
  std::int32_t getFailoverNodeId() override { return V.FailoverNodeId; }
  QString getFailoverSIPIP() override { return QString::fromLatin1(V.FailoverSIPIP); }
  std::int32_t getFailoverSIPPort() override { return V.FailoverSIPPort; }
  void setProfileID(std::int64_t v) override { V.ProfileID = DBID_DP2IPC(v); }
  void setDeviceType(const TdpNameString* v) override { V.DeviceType = nameText(v); }
  void setSyslogIfNotRegistered(bool v) override { V.SyslogIfNotRegistered = v; }
  void setCodecs(std::int32_t v) override { V.Codecs = v; }
  void setNumberOfLines(std::int32_t v) override { V.NumberOfLines = v; }
  void setHasAnalogLine(bool v) override { V.HasAnalogLine = v; }
  void setSupportsConferences(bool v) override { V.SupportsConferences = v; }
  void setSendsSIPRegister(bool v) override { V.SendsSIPRegister = v; }
  void setUnsolicitedMWI(bool v) override { V.UnsolicitedMWI = v; }
  void setSupportsEarlyMedia(bool v) override { V.SupportsEarlyMedia = v; }
  void setSupportsAssertedIdentity(bool v) override { V.SupportsAssertedIdentity = v; }
  void setDisplayType(TdpDeviceDisplayType v) override { V.DisplayType = DeviceDisplayType_DP2IPC(v); }
  void setSupportsPage(bool v) override { V.SupportsPage = v; }
  void setSupportsIM(bool v) override { V.SupportsIM = v; }
  void setPrefixExtCalls(bool v) override { V.PrefixExtCalls = v; }
  void setAllowLocationSpecOnPhone(bool v) override { V.AllowLocationSpecOnPhone = v; }
  void setName(const TdpNameString* v) override { V.Name = nameText(v); }
  void setGetsStaticIP(bool v) override { V.GetsStaticIP = v; }
  void setIsDHCPServer(bool v) override { V.IsDHCPServer = v; }
  void setCustom(const char* v) override { V.Custom = QByteArray(v ? v : ""); }
  void setSupportsSIPBasedUpdate(bool v) override { V.SupportsSIPBasedUpdate = v; }
  void setIsDefault(bool v) override { V.IsDefault = v; }
  void setVersion(std::uint32_t v) override { V.Version = v; }
  void setUpdateDevicesRequired(bool v) override { V.UpdateDevicesRequired = v; }
  void setFailoverNodeId(std::int32_t v) override { V.FailoverNodeId = v; }
  void setFailoverSIPIP(QString v) override { V.FailoverSIPIP = v.toLatin1().left(47); }
  void setFailoverSIPPort(std::int32_t v) override { V.FailoverSIPPort = v; }
  void AssignOptions(const TDPOptionList* o) override {
    V.Options.clear();
    for (int i = 0; o && i < o->Count(); ++i) V.Options.emplace_back(o->Items(i)->Tag, o->Items(i)->Value);
  }
  void GetOptions(TDPOptionList* o) override {
    if (!o) return;
    o->Clear();
    for (const auto& [tag, value] : V.Options) o->AddOption(TSIPDevice_Profile_Option_Tag(tag), value);
  }

protected:
  TGUID Iid() const override { return IID_IDeviceProfile; }
};

class TDeviceIntf final : public TDPHostObject<IDevice> {
public:
  TDeviceIntf(const TDPDeviceValues& v, IDeviceProfile* profile) : V(v), Profile(profile) {}
  TDPDeviceValues V;
  IDeviceProfile* Profile;
  bool UpdateProfileRequired = false, Modified = false;

  std::int64_t getDeviceID() override { return DBID_IPC2DP(V.DeviceID); }
  TdpProtocolType getProtocol() override { return TdpProtocolType(ProtocolType_IPC2DP(V.Protocol)); }
  std::int64_t getProfileID() override { return DBID_IPC2DP(V.ProfileID); }
  TdpNameString getUniqueID() override { return DPNameString(V.UniqueID); }
  TdpNameString getProxyPassword() override { return DPNameString(V.ProxyPassword); }
  TdpIPAddressRec getAssignedIP() override { return address(V.AssignedIP); }
  std::int32_t getAssignedPort() override { return V.AssignedPort; }
  PAnsiString getAssignedContact() override { return DLLStrSet(V.AssignedContact); }
  TdpMACAddress getMacAddress() override {
    TdpMACAddress m;
    std::copy(V.Mac.begin(), V.Mac.end(), m.mac);
    return m;
  }
  std::int64_t getNormalLocationID() override { return DBID_IPC2DP(V.NormalLocationID); }
  TdpIPAddressRec getDHCP_SRV_Start_IP() override { return address(V.DHCPStart); }
  TdpIPAddressRec getDHCP_SRV_End_IP() override { return address(V.DHCPEnd); }
  PUnicodeString getGreeting() override { return DLLStrSetWide(V.Greeting); }
  PAnsiString getCustom() override { return DLLStrSet(V.Custom); }
  IDeviceProfile* getProfile() override { return Profile; }
  bool getUpdateProfileRequired() override { return UpdateProfileRequired; }
  bool getModified() override { return Modified; }
  void setDeviceID(std::int64_t v) override { V.DeviceID = DBID_DP2IPC(v); }
  void setProtocol(TdpProtocolType v) override { V.Protocol = ProtocolType_DP2IPC(v); }
  void setProfileID(std::int64_t v) override { V.ProfileID = DBID_DP2IPC(v); }
  void setUniqueID(const TdpNameString* v) override { V.UniqueID = nameText(v); }
  void setProxyPassword(const TdpNameString* v) override { V.ProxyPassword = nameText(v); }
  void setAssignedIP(const TdpIPAddressRec* v) override {
    if (v) V.AssignedIP = DPAddress(*v);
  }
  void setAssignedPort(std::int32_t v) override { V.AssignedPort = v; }
  void setAssignedContact(const char* v) override { V.AssignedContact = QByteArray(v ? v : ""); }
  void setMacAddress(const TdpMACAddress* v) override {
    if (v) std::copy(std::begin(v->mac), std::end(v->mac), V.Mac.begin());
  }
  void setNormalLocationID(std::int64_t v) override { V.NormalLocationID = DBID_DP2IPC(v); }
  void setDHCP_SRV_Start_IP(const TdpIPAddressRec* v) override {
    if (v) V.DHCPStart = DPAddress(*v);
  }
  void setDHCP_SRV_End_IP(const TdpIPAddressRec* v) override {
    if (v) V.DHCPEnd = DPAddress(*v);
  }
  void setGreeting(const char16_t* v) override { V.Greeting = DLLStrGetWide(v); }
  void setCustom(const char* v) override { V.Custom = QByteArray(v ? v : ""); }
  void setProfile(IDeviceProfile* v) override { Profile = v; }
  void setUpdateProfileRequired(bool v) override { UpdateProfileRequired = v; }
  void setModified(bool v) override { Modified = v; }

protected:
  TGUID Iid() const override { return IID_IDevice; }
};

// A provisioning-area name the plug-in gave: folders below the area's root only.
bool plainAreaPath(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
  for (const QString& part : name.split(QLatin1Char('/')))
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
  return true;
}

// Stores one produced file in the TFTP area through a private local copy, removed afterwards.
void uploadConfigFile(const TConfigFile& f) {
  const QString base = f.FileName.mid(f.FileName.lastIndexOf(QLatin1Char('/')) + 1);
  const QString local = GetLocalTempFileName(base);
  struct Remove {
    QString path;
    ~Remove() { QFile::remove(path); }
  } remove{local};
  QFile out(local);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("Cannot write the configuration file " + local.toStdString());
  out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // phone files may hold line passwords
  out.write(qtvcl::CodePage1252::FromUnicode(f.Content));
  out.close();
  const int folder = f.FileName.lastIndexOf(QLatin1Char('/'));
  if (folder > 0) VelmTFTPCreateDir(f.FileName.left(folder), kTFTPArea);
  VelmTFTPSendFile(local, f.FileName, kTFTPArea);
}

// Applies the files a module returned, in order; a failure stops and reaches the caller.
void UpdateConfigFiles(const TConfigFileArray& files) {
  for (const TConfigFile& f : files) {
    if (!plainAreaPath(f.FileName)) {
      __DP(QStringLiteral("devices"), 1, QStringLiteral("UpdateConfigFiles() - file name %s refused"), {f.FileName});
      continue;
    }
    if (f.Operation == cfoRemove)
      VelmTFTPDeleteFile(f.FileName, kTFTPArea);
    else if (f.Operation == cfoUpload && !f.Content.trimmed().isEmpty())
      uploadConfigFile(f);
  }
}

// Deletes the named files; failures are ignored.
void DeleteConfigFiles(const TFileNamesArray& names) {
  for (const QString& name : names) {
    if (!plainAreaPath(name)) continue;
    try {
      VelmTFTPDeleteFile(name, kTFTPArea);
    } catch (...) {
      __DP(QStringLiteral("devices"), 2, QStringLiteral("DeleteConfigFiles() - %s not deleted"), {name});
    }
  }
}

IDevicePluginModule* moduleFor(const QByteArray& deviceType) {
  return TDevicePluginManager::Instance().Find(qtvcl::CodePage1252::ToUnicode(deviceType));
}

}  // namespace

// ---- servant -----------------------------------------------------------------------------------

struct TDPServant::Impl final : TCommonDPServant {
  explicit Impl(TDPServantLists l) : Lists(std::move(l)) {}
  TDPServantLists Lists;

  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override {
    if (!output) return false;
    switch (message) {
      case 1:  // the first free number after a prefix among the devices
        if (!Lists.FirstFreeNumber) return false;
        *output = std::uintptr_t(Lists.FirstFreeNumber(QByteArray(params ? reinterpret_cast<const char*>(params) : "")));
        return true;
      case 18: {  // the number of devices of a profile
        auto* profile = reinterpret_cast<IDeviceProfile*>(params);
        if (!Lists.DeviceCountForProfile || !profile) return false;
        *output = std::uintptr_t(Lists.DeviceCountForProfile(DBID_DP2IPC(profile->getProfileID())));
        return true;
      }
      default: return TCommonDPServant::PerformMessage(message, params, output);
    }
  }
};

TDPServant::TDPServant(TDPServantLists lists) : d(std::make_unique<Impl>(std::move(lists))) {}
TDPServant::~TDPServant() = default;
IDevicePluginServant* TDPServant::Intf() const { return d.get(); }

// ---- module calls ------------------------------------------------------------------------------

void DPMod_UpdateProfileConfigFiles(const TDPProfileValues& profile, TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(profile.DeviceType);
  if (!m) return;
  TProfileIntf p(profile);
  TConfigFileArray files;
  m->UpdateProfileConfigFiles(&p, servant.Intf(), &files);
  UpdateConfigFiles(files);
}

void DPMod_UpdateDeviceConfigFiles(const TDPDeviceValues& device, const TDPProfileValues* profile,
                                   const QByteArray& deviceType, TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(deviceType);
  if (!m) return;
  std::unique_ptr<TProfileIntf> p(profile ? new TProfileIntf(*profile) : nullptr);
  TDeviceIntf dev(device, p.get());
  TConfigFileArray files;
  m->UpdateDeviceConfigFiles(&dev, p.get(), servant.Intf(), &files);
  UpdateConfigFiles(files);
}

void DPMod_DeleteProfileConfigFiles(const TDPProfileValues& profile, TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(profile.DeviceType);
  if (!m) return;
  TProfileIntf p(profile);
  TFileNamesArray names;
  m->GetProfileConfigFileNames(&p, servant.Intf(), &names);
  DeleteConfigFiles(names);
}

void DPMod_DeleteDeviceConfigFiles(const TDPDeviceValues& device, const TDPProfileValues* profile,
                                   const QByteArray& deviceType, TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(deviceType);
  if (!m) return;
  std::unique_ptr<TProfileIntf> p(profile ? new TProfileIntf(*profile) : nullptr);
  TDeviceIntf dev(device, p.get());
  TFileNamesArray names;
  m->GetDeviceConfigFileNames(&dev, p.get(), servant.Intf(), &names);
  DeleteConfigFiles(names);
}
