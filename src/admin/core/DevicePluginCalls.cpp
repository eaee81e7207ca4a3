/*
 * Runs device plug-in modules on the host's profile and device values and carries out the file
 * changes they return. A call finds the module for a device type, wraps the values in interface
 * objects over a source, and passes these with the servant to the module. Setters called by the
 * module write through to the source: a private copy where plain values were given, the caller's
 * own object where a source was given. Returned file lists are then applied to the TFTP area. The
 * wrappers and the servant own their interfaces, so the module's pointers hold only while these
 * objects live.
 */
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
#include <string>

namespace {

// The system's TFTP provisioning area.
constexpr std::int32_t kTFTPArea = 14;

// A null name counts as an empty one.
QByteArray nameText(const TdpNameString* s) { return s ? DPNameText(*s) : QByteArray(); }

// Any version other than 6 is passed on as IPv4, and only the matching address field is filled.
TdpIPAddressRec address(const TDPAddress& a) {
  TdpIPAddressRec r;
  r.version = a.Version;
  if (a.Version == 6)
    std::memcpy(r.ip6, a.IP6.data(), 16);
  else
    r.ip4 = a.IP4;
  return r;
}

// Sources holding their own values.
class TValueProfileSource final : public TDPProfileSource {
public:
  // Holds a copy, so what a plug-in sets never reaches the caller's own values.
  explicit TValueProfileSource(const TDPProfileValues& v) : V(v) {}
  TDPProfileValues Get() const override { return V; }
  void Set(const TDPProfileValues& v) override { V = v; }
  bool UpdateDevicesRequired() const override { return Flag; }
  void SetUpdateDevicesRequired(bool on) override { Flag = on; }
  TDPProfileValues V;
  bool Flag = false;
};

// Adds a modified mark to what the profile variant does; it can be set but not taken back.
class TValueDeviceSource final : public TDPDeviceSource {
public:
  explicit TValueDeviceSource(const TDPDeviceValues& v) : V(v) {}
  TDPDeviceValues Get() const override { return V; }
  void Set(const TDPDeviceValues& v) override { V = v; }
  bool UpdateProfileRequired() const override { return Flag; }
  void SetUpdateProfileRequired(bool on) override { Flag = on; }
  bool Modified() const override { return IsModified; }
  void MarkModified() override { IsModified = true; }
  TDPDeviceValues V;
  bool Flag = false, IsModified = false;
};

// A profile as the plug-in sees it, over its source.
class TProfileIntf final : public TDPHostObject<IDeviceProfile> {
public:
  explicit TProfileIntf(std::shared_ptr<TDPProfileSource> s) : S(std::move(s)) {}
  std::shared_ptr<TDPProfileSource> S;
  // Fetches a fresh copy on each call, so getters see earlier setters at once, but each one costs
  // a full copy of the values.
  TDPProfileValues V() const { return S->Get(); }
  template <class F>
  void edit(F&& f) {
    // Reads, changes and writes back the whole record. An edit started inside f would be lost,
    // because the outer Set writes the older copy over it.
    TDPProfileValues v = S->Get();
    f(v);
    S->Set(v);
  }

  // Ids and some enumerations are translated between the plug-in's form and the host's; a getter
  // and its setter must use opposite conversions.
  std::int64_t getProfileID() override { return DBID_IPC2DP(V().ProfileID); }
  TdpNameString getDeviceType() override { return DPNameString(V().DeviceType); }
  bool getSyslogIfNotRegistered() override { return V().SyslogIfNotRegistered; }
  std::int32_t getCodecs() override { return V().Codecs; }
  std::int32_t getNumberOfLines() override { return V().NumberOfLines; }
  bool getHasAnalogLine() override { return V().HasAnalogLine; }
  bool getSupportsConferences() override { return V().SupportsConferences; }
  bool getSendsSIPRegister() override { return V().SendsSIPRegister; }
  bool getUnsolicitedMWI() override { return V().UnsolicitedMWI; }
  bool getSupportsEarlyMedia() override { return V().SupportsEarlyMedia; }
  bool getSupportsAssertedIdentity() override { return V().SupportsAssertedIdentity; }
  TdpDeviceDisplayType getDisplayType() override { return TdpDeviceDisplayType(DeviceDisplayType_IPC2DP(V().DisplayType)); }
  bool getSupportsPage() override { return V().SupportsPage; }
  bool getSupportsIM() override { return V().SupportsIM; }
  bool getPrefixExtCalls() override { return V().PrefixExtCalls; }
  bool getAllowLocationSpecOnPhone() override { return V().AllowLocationSpecOnPhone; }
  TdpNameString getName() override { return DPNameString(V().Name); }
  bool getGetsStaticIP() override { return V().GetsStaticIP; }
  bool getIsDHCPServer() override { return V().IsDHCPServer; }
  PAnsiString getCustom() override { return DLLStrSet(V().Custom); }
  bool getSupportsSIPBasedUpdate() override { return V().SupportsSIPBasedUpdate; }
  bool getIsDefault() override { return V().IsDefault; }
  std::uint32_t getVersion() override { return V().Version; }
  // This flag lives in the source beside the values, so edit() doesn't overwrite it and setting it
  // causes no Set of the record.
  bool getUpdateDevicesRequired() override { return S->UpdateDevicesRequired(); }
  std::int32_t getFailoverNodeId() override { return V().FailoverNodeId; }
  QString getFailoverSIPIP() override { return QString::fromLatin1(V().FailoverSIPIP); }
  std::int32_t getFailoverSIPPort() override { return V().FailoverSIPPort; }
  void setProfileID(std::int64_t x) override { edit([&](auto& v) { v.ProfileID = DBID_DP2IPC(x); }); }
  void setDeviceType(const TdpNameString* x) override { edit([&](auto& v) { v.DeviceType = nameText(x); }); }
  void setSyslogIfNotRegistered(bool x) override { edit([&](auto& v) { v.SyslogIfNotRegistered = x; }); }
  void setCodecs(std::int32_t x) override { edit([&](auto& v) { v.Codecs = x; }); }
  void setNumberOfLines(std::int32_t x) override { edit([&](auto& v) { v.NumberOfLines = x; }); }
  void setHasAnalogLine(bool x) override { edit([&](auto& v) { v.HasAnalogLine = x; }); }
  void setSupportsConferences(bool x) override { edit([&](auto& v) { v.SupportsConferences = x; }); }
  void setSendsSIPRegister(bool x) override { edit([&](auto& v) { v.SendsSIPRegister = x; }); }
  void setUnsolicitedMWI(bool x) override { edit([&](auto& v) { v.UnsolicitedMWI = x; }); }
  void setSupportsEarlyMedia(bool x) override { edit([&](auto& v) { v.SupportsEarlyMedia = x; }); }
  void setSupportsAssertedIdentity(bool x) override { edit([&](auto& v) { v.SupportsAssertedIdentity = x; }); }
  void setDisplayType(TdpDeviceDisplayType x) override { edit([&](auto& v) { v.DisplayType = DeviceDisplayType_DP2IPC(x); }); }
  void setSupportsPage(bool x) override { edit([&](auto& v) { v.SupportsPage = x; }); }
  void setSupportsIM(bool x) override { edit([&](auto& v) { v.SupportsIM = x; }); }
  void setPrefixExtCalls(bool x) override { edit([&](auto& v) { v.PrefixExtCalls = x; }); }
  void setAllowLocationSpecOnPhone(bool x) override { edit([&](auto& v) { v.AllowLocationSpecOnPhone = x; }); }
  void setName(const TdpNameString* x) override { edit([&](auto& v) { v.Name = nameText(x); }); }
  void setGetsStaticIP(bool x) override { edit([&](auto& v) { v.GetsStaticIP = x; }); }
  void setIsDHCPServer(bool x) override { edit([&](auto& v) { v.IsDHCPServer = x; }); }
  void setCustom(const char* x) override { edit([&](auto& v) { v.Custom = QByteArray(x ? x : ""); }); }
  void setSupportsSIPBasedUpdate(bool x) override { edit([&](auto& v) { v.SupportsSIPBasedUpdate = x; }); }
  void setIsDefault(bool) override {}  // the default mark is the host's
  void setVersion(std::uint32_t x) override { edit([&](auto& v) { v.Version = x; }); }
  void setUpdateDevicesRequired(bool x) override { S->SetUpdateDevicesRequired(x); }
  void setFailoverNodeId(std::int32_t x) override { edit([&](auto& v) { v.FailoverNodeId = x; }); }
  // At most 47 Latin-1 bytes are kept: from 50 characters the last 3 are dropped.
  void setFailoverSIPIP(QString x) override { edit([&](auto& v) { v.FailoverSIPIP = x.toLatin1().left(47); }); }
  void setFailoverSIPPort(std::int32_t x) override { edit([&](auto& v) { v.FailoverSIPPort = x; }); }
  void AssignOptions(const TDPOptionList* o) override {
    // One edit covers the whole list, so the source gets a single Set. A null list leaves the
    // profile with no options, since the clear comes before the null test.
    edit([&](auto& v) {
      v.Options.clear();
      for (int i = 0; o && i < o->Count(); ++i) v.Options.emplace_back(o->Items(i)->Tag, o->Items(i)->Value);
    });
  }
  void GetOptions(TDPOptionList* o) override {
    if (!o) return;
    o->Clear();
    // The copy returned by V() lives through the loop because its member is bound directly in the
    // loop header; putting a call that returns a reference in between could leave it dangling.
    for (const auto& [tag, value] : V().Options) o->AddOption(TSIPDevice_Profile_Option_Tag(tag), value);
  }

protected:
  TGUID Iid() const override { return IID_IDeviceProfile; }
};

class TDeviceIntf final : public TDPHostObject<IDevice> {
public:
  // The profile is borrowed: it may be null and must otherwise outlive this object.
  TDeviceIntf(std::shared_ptr<TDPDeviceSource> s, IDeviceProfile* profile) : S(std::move(s)), Profile(profile) {}
  std::shared_ptr<TDPDeviceSource> S;
  IDeviceProfile* Profile;
  TDPDeviceValues V() const { return S->Get(); }
  template <class F>
  void edit(F&& f) {
    TDPDeviceValues v = S->Get();
    f(v);
    S->Set(v);
  }

  std::int64_t getDeviceID() override { return DBID_IPC2DP(V().DeviceID); }
  TdpProtocolType getProtocol() override { return TdpProtocolType(ProtocolType_IPC2DP(V().Protocol)); }
  std::int64_t getProfileID() override { return DBID_IPC2DP(V().ProfileID); }
  TdpNameString getUniqueID() override { return DPNameString(V().UniqueID); }
  TdpNameString getProxyPassword() override { return DPNameString(V().ProxyPassword); }
  TdpIPAddressRec getAssignedIP() override { return address(V().AssignedIP); }
  std::int32_t getAssignedPort() override { return V().AssignedPort; }
  PAnsiString getAssignedContact() override { return DLLStrSet(V().AssignedContact); }
  TdpMACAddress getMacAddress() override {
    // One local copy supplies both ends of the range; two calls of V() would give iterators into
    // different objects.
    const TDPDeviceValues v = V();
    TdpMACAddress m;
    std::copy(v.Mac.begin(), v.Mac.end(), m.mac);
    return m;
  }
  std::int64_t getNormalLocationID() override { return DBID_IPC2DP(V().NormalLocationID); }
  TdpIPAddressRec getDHCP_SRV_Start_IP() override { return address(V().DHCPStart); }
  TdpIPAddressRec getDHCP_SRV_End_IP() override { return address(V().DHCPEnd); }
  PUnicodeString getGreeting() override { return DLLStrSetWide(V().Greeting); }
  PAnsiString getCustom() override { return DLLStrSet(V().Custom); }
  IDeviceProfile* getProfile() override { return Profile; }
  bool getUpdateProfileRequired() override { return S->UpdateProfileRequired(); }
  bool getModified() override { return S->Modified(); }
  void setDeviceID(std::int64_t x) override { edit([&](auto& v) { v.DeviceID = DBID_DP2IPC(x); }); }
  void setProtocol(TdpProtocolType x) override { edit([&](auto& v) { v.Protocol = ProtocolType_DP2IPC(x); }); }
  void setProfileID(std::int64_t x) override { edit([&](auto& v) { v.ProfileID = DBID_DP2IPC(x); }); }
  void setUniqueID(const TdpNameString* x) override { edit([&](auto& v) { v.UniqueID = nameText(x); }); }
  void setProxyPassword(const TdpNameString* x) override { edit([&](auto& v) { v.ProxyPassword = nameText(x); }); }
  void setAssignedIP(const TdpIPAddressRec* x) override {
    // A null address pointer leaves the stored value alone, while a null name or contact empties
    // the stored text.
    if (x) edit([&](auto& v) { v.AssignedIP = DPAddress(*x); });
  }
  void setAssignedPort(std::int32_t x) override { edit([&](auto& v) { v.AssignedPort = x; }); }
  void setAssignedContact(const char* x) override { edit([&](auto& v) { v.AssignedContact = QByteArray(x ? x : ""); }); }
  void setMacAddress(const TdpMACAddress* x) override {
    // Copies as many bytes as the plug-in's array holds, so v.Mac must be at least that long.
    if (x) edit([&](auto& v) { std::copy(std::begin(x->mac), std::end(x->mac), v.Mac.begin()); });
  }
  void setNormalLocationID(std::int64_t x) override { edit([&](auto& v) { v.NormalLocationID = DBID_DP2IPC(x); }); }
  void setDHCP_SRV_Start_IP(const TdpIPAddressRec* x) override {
    if (x) edit([&](auto& v) { v.DHCPStart = DPAddress(*x); });
  }
  void setDHCP_SRV_End_IP(const TdpIPAddressRec* x) override {
    if (x) edit([&](auto& v) { v.DHCPEnd = DPAddress(*x); });
  }
  void setGreeting(const char16_t* x) override { edit([&](auto& v) { v.Greeting = DLLStrGetWide(x); }); }
  void setCustom(const char* x) override { edit([&](auto& v) { v.Custom = QByteArray(x ? x : ""); }); }
  // Only the pointer changes; the ProfileID in the device's values stays as it was.
  void setProfile(IDeviceProfile* x) override { Profile = x; }
  void setUpdateProfileRequired(bool x) override { S->SetUpdateProfileRequired(x); }
  void setModified(bool) override { S->MarkModified(); }  // whatever is passed: modified unless new

protected:
  TGUID Iid() const override { return IID_IDevice; }
};

class TProfileListIntf final : public TDPHostObject<IDeviceProfileList> {
public:
  // Borrowed pointers; whoever adds a profile keeps it alive while the list is in use.
  QList<IDeviceProfile*> Items;
  std::int32_t getProfilesCount() override { return std::int32_t(Items.size()); }
  IDeviceProfile* getProfile(std::int32_t i) override { return i >= 0 && i < Items.size() ? Items[i] : nullptr; }

protected:
  TGUID Iid() const override { return IID_IDeviceProfileList; }
};

// A provisioning-area name the plug-in gave: folders below the area's root only.
bool plainAreaPath(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
  // The split keeps empty parts, so a//b and a trailing slash are refused like ../a, while
  // cfg/a.xml passes.
  for (const QString& part : name.split(QLatin1Char('/')))
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
  return true;
}

// Stores one produced file in the TFTP area through a private local copy, removed afterwards.
void uploadConfigFile(const TConfigFile& f) {
  // For cfg/a.xml this is a.xml; without a slash lastIndexOf gives -1 and the text from 0 on, the
  // whole name, is taken.
  const QString base = f.FileName.mid(f.FileName.lastIndexOf(QLatin1Char('/')) + 1);
  const QString local = GetLocalTempFileName(base);
  // Declared before out and so destroyed after it: the file is closed first and then removed, also
  // when a step below throws.
  struct Remove {
    QString path;
    ~Remove() { QFile::remove(path); }
  } remove{local};
  QFile out(local);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("Cannot write the configuration file " + local.toStdString());
  // Set while the file is still empty, before any content is in it.
  out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // phone files may hold line passwords
  out.write(qtvcl::CodePage1252::FromUnicode(f.Content));
  // Buffered content must be in the file before the upload below reads it by its name.
  out.close();
  const int folder = f.FileName.lastIndexOf(QLatin1Char('/'));
  // For cfg/a.xml folder is 3 and cfg is created first; a name in the root gives -1 and needs no
  // folder.
  if (folder > 0) VelmTFTPCreateDir(f.FileName.left(folder), kTFTPArea);
  VelmTFTPSendFile(local, f.FileName, kTFTPArea);
}

// Applies the files a module returned, in order; a failure stops and reaches the caller.
void UpdateConfigFiles(const TConfigFileArray& files) {
  for (const TConfigFile& f : files) {
    // A refused name is logged and passed over; the files after it are still applied.
    if (!plainAreaPath(f.FileName)) {
      __DP(QStringLiteral("devices"), 1, QStringLiteral("UpdateConfigFiles() - file name %s refused"), {f.FileName});
      continue;
    }
    // Blank content uploads nothing, so a file of that name already in the area stays in place.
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
    // The try covers one file, so a failed deletion doesn't keep the rest from being tried. Names
    // refused above are skipped without a log line.
    try {
      VelmTFTPDeleteFile(name, kTFTPArea);
    } catch (...) {
      __DP(QStringLiteral("devices"), 2, QStringLiteral("DeleteConfigFiles() - %s not deleted"), {name});
    }
  }
}

IDevicePluginModule* moduleFor(const QByteArray& deviceType) {
  // Device types are held as Windows-1252 bytes, while the manager looks them up as Unicode. The
  // callers take null as no module for the type.
  return TDevicePluginManager::Instance().Find(qtvcl::CodePage1252::ToUnicode(deviceType));
}

}  // namespace

// ---- interface objects ---------------------------------------------------------------------

struct TDPProfileObject::Impl {
  explicit Impl(std::shared_ptr<TDPProfileSource> s) : I(std::move(s)) {}
  TProfileIntf I;
};
TDPProfileObject::TDPProfileObject(std::shared_ptr<TDPProfileSource> source) : d(std::make_unique<Impl>(std::move(source))) {}
// Works on a private copy; what the plug-in changed is read back with Values().
TDPProfileObject::TDPProfileObject(const TDPProfileValues& values)
    : TDPProfileObject(std::make_shared<TValueProfileSource>(values)) {}
TDPProfileObject::~TDPProfileObject() = default;
// Valid as long as this object, which keeps the ownership.
IDeviceProfile* TDPProfileObject::Intf() const { return &d->I; }
TDPProfileValues TDPProfileObject::Values() const { return d->I.V(); }

struct TDPDeviceObject::Impl {
  Impl(std::shared_ptr<TDPDeviceSource> s, IDeviceProfile* p) : I(std::move(s), p) {}
  TDeviceIntf I;
};
TDPDeviceObject::TDPDeviceObject(std::shared_ptr<TDPDeviceSource> source, IDeviceProfile* profile)
    : d(std::make_unique<Impl>(std::move(source), profile)) {}
TDPDeviceObject::TDPDeviceObject(const TDPDeviceValues& values, IDeviceProfile* profile)
    : TDPDeviceObject(std::make_shared<TValueDeviceSource>(values), profile) {}
TDPDeviceObject::~TDPDeviceObject() = default;
IDevice* TDPDeviceObject::Intf() const { return &d->I; }
TDPDeviceValues TDPDeviceObject::Values() const { return d->I.V(); }

struct TDPProfileListObject::Impl {
  TProfileListIntf I;
};
TDPProfileListObject::TDPProfileListObject() : d(std::make_unique<Impl>()) {}
TDPProfileListObject::~TDPProfileListObject() = default;
void TDPProfileListObject::Add(IDeviceProfile* profile) { d->I.Items.append(profile); }
void TDPProfileListObject::Clear() { d->I.Items.clear(); }
IDeviceProfileList* TDPProfileListObject::Intf() const { return &d->I; }

// ---- servant -----------------------------------------------------------------------------------

struct TDPServant::Impl final : TCommonDPServant {
  // The base is default-constructed here, so the servant works with the facts installed at this
  // moment and keeps them.
  explicit Impl(TDPServantLists l) : Lists(std::move(l)) {}
  TDPServantLists Lists;

  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override {
    // Tested here as well, since requests 1 and 18 write to output without going through the base.
    if (!output) return false;
    switch (message) {
      case 1:  // the first free number after a prefix among the devices
        // Without the callback the request goes unanswered and the plug-in gets false. A null
        // params means an empty prefix.
        if (!Lists.FirstFreeNumber) return false;
        *output = std::uintptr_t(Lists.FirstFreeNumber(QByteArray(params ? reinterpret_cast<const char*>(params) : "")));
        return true;
      case 18: {  // the number of devices of a profile
        // Here params carries an interface pointer. The profile's id is turned back into the
        // host's form before the lookup, because the getter gives the plug-in's form.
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
  // p holds its own copy and isn't read afterwards, so what the module sets on the profile is
  // dropped here.
  TDPProfileObject p(profile);
  TConfigFileArray files;
  m->UpdateProfileConfigFiles(p.Intf(), servant.Intf(), &files);
  UpdateConfigFiles(files);
}

// Returns true only when the module returned files and changed the device's Custom text; rewritten
// is then filled if given. The files are applied before that test, so they can be stored even
// though the result is false.
bool DPMod_UpdateDeviceConfigFiles(const TDPDeviceValues& device, const TDPProfileValues* profile,
                                   const QByteArray& deviceType, TDPServant& servant, TDPDeviceValues* rewritten) {
  IDevicePluginModule* m = moduleFor(deviceType);
  if (!m) return false;
  // Declared before dev, which borrows the pointer, so the profile is destroyed last. Without a
  // profile the module gets null.
  std::unique_ptr<TDPProfileObject> p(profile ? new TDPProfileObject(*profile) : nullptr);
  IDeviceProfile* pi = p ? p->Intf() : nullptr;
  TDPDeviceObject dev(device, pi);
  TConfigFileArray files;
  m->UpdateDeviceConfigFiles(dev.Intf(), pi, servant.Intf(), &files);
  UpdateConfigFiles(files);
  // Files without the device's settings (the plug-in failed) never replace them.
  const TDPDeviceValues after = dev.Values();
  // Only Custom is compared: with Custom untouched, a new Greeting alone gives false. When it does
  // differ, rewritten takes all the values.
  if (files.isEmpty() || after.Custom == device.Custom) return false;
  if (rewritten) *rewritten = after;
  return true;
}

void DPMod_DeleteProfileConfigFiles(const TDPProfileValues& profile, TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(profile.DeviceType);
  if (!m) return;
  TDPProfileObject p(profile);
  TFileNamesArray names;
  // The module only names the files; the deletion is done here, and a file that can't be deleted
  // raises nothing.
  m->GetProfileConfigFileNames(p.Intf(), servant.Intf(), &names);
  DeleteConfigFiles(names);
}

void DPMod_DeleteDeviceConfigFiles(const TDPDeviceValues& device, const TDPProfileValues* profile,
                                   const QByteArray& deviceType, TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(deviceType);
  if (!m) return;
  // As in DPMod_UpdateDeviceConfigFiles, the profile may be absent and must otherwise outlive dev.
  std::unique_ptr<TDPProfileObject> p(profile ? new TDPProfileObject(*profile) : nullptr);
  IDeviceProfile* pi = p ? p->Intf() : nullptr;
  TDPDeviceObject dev(device, pi);
  TFileNamesArray names;
  m->GetDeviceConfigFileNames(dev.Intf(), pi, servant.Intf(), &names);
  DeleteConfigFiles(names);
}

bool DPMod_IsConfigParameterUsedByProfile(const std::shared_ptr<TDPProfileSource>& profile, const QByteArray& deviceType,
                                          std::int32_t parameter, const QString& value, std::uint32_t data,
                                          TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(deviceType);
  if (!m) return false;
  // Wraps the caller's own source, so a setter called by the module would change the caller's
  // profile.
  TDPProfileObject p(profile);
  // Kept in a local so that the pointer passed below stays valid during the call.
  const QByteArray text = qtvcl::CodePage1252::FromUnicode(value);
  return m->IsConfigParameterInUse(p.Intf(), servant.Intf(), TVelmConfigParameter(parameter), text.constData(), data);
}

bool DPMod_UpdateVelmConfigInProfile(const std::shared_ptr<TDPProfileSource>& profile, const QByteArray& deviceType,
                                     const std::vector<TDPConfigChange>& changes, TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(deviceType);
  if (!m) return false;
  TVelmConfigChangeList list;
  // The changes are added in the caller's order; the list lives only for this call.
  for (const TDPConfigChange& c : changes) list.Add(TVelmConfigParameter(c.Parameter), c.OldValue, c.NewValue, c.Data);
  TDPProfileObject p(profile);
  // Edits land in the caller's source as the module makes them, so a false result doesn't show
  // that nothing was written.
  return m->UpdateVelmConfigInProfile(p.Intf(), servant.Intf(), &list);
}

bool DPMod_UpdateDefaultProfile(const std::shared_ptr<TDPProfileSource>& profile, const QByteArray& deviceType,
                                TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(deviceType);
  // False covers both a type without a module and a false from the module itself.
  if (!m) return false;
  TDPProfileObject p(profile);
  return m->UpdateDefaultProfile(p.Intf(), servant.Intf());
}

// Three results: -1 without a module for the type, 0 when the module returns false, 1 when it
// returns true.
int DPMod_SetScreenName(const std::shared_ptr<TDPDeviceSource>& device, const std::shared_ptr<TDPProfileSource>& profile,
                        const QByteArray& deviceType, const QString& name, TDPServant& servant) {
  IDevicePluginModule* m = moduleFor(deviceType);
  if (!m) return -1;
  std::unique_ptr<TDPProfileObject> p = profile ? std::make_unique<TDPProfileObject>(profile) : nullptr;
  TDPDeviceObject d(device, p ? p->Intf() : nullptr);
  // The name goes over as UTF-16, so characters outside Windows-1252 survive.
  const std::u16string text = name.toStdU16String();
  return m->SetScreenName(d.Intf(), p ? p->Intf() : nullptr, servant.Intf(), text.c_str()) ? 1 : 0;
}

QStringList DPMod_TypesWithDefaultProfile() {
  QStringList types;
  TDevicePluginManager& mgr = TDevicePluginManager::Instance();
  // Types come in the manager's order, one entry for each module that reports the feature, without
  // a check for duplicates.
  for (int i = 0; i < mgr.ModulesCount(); ++i) {
    IDevicePluginModule* m = mgr.Modules(i);
    if (m->getFeature(DPF_DEFAULT_PROFILE)) types << qtvcl::CodePage1252::ToUnicode(DPNameText(m->getDeviceType()));
  }
  return types;
}
