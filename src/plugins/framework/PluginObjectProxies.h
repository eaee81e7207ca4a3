// Object proxies: the plug-in's editable, typed copy of one host profile or device, with the
// settings kept in its Custom text, validated into one conflict and written back on request.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <memory>
#include <new>
#include <stdexcept>

#include "DeviceConflicts.h"
#include "KDBDataTree.h"
#include "plugins/sdk/DevicePluginSDK.h"

class TBasicProxyHelper;
class TPluginObjectProxy;
struct TProfileProxyClass;

// The class of a proxy's helper: makes one for the proxy.
using TProxyHelperClass = std::unique_ptr<TBasicProxyHelper> (*)(TPluginObjectProxy* proxy);
template <class H>
std::unique_ptr<TBasicProxyHelper> MakeProxyHelper(TPluginObjectProxy* proxy) {
  return std::make_unique<H>(proxy);
}

class TPluginObjectProxy {
 public:
  explicit TPluginObjectProxy(IDevicePluginServant* servant);
  virtual ~TPluginObjectProxy();
  TPluginObjectProxy(const TPluginObjectProxy&) = delete;
  TPluginObjectProxy& operator=(const TPluginObjectProxy&) = delete;

  // After construction: parses Custom (an unparsable text loads as an empty tree) and runs Load.
  void AfterConstruction();
  // Fixed values always; defaults too when not forced and the flags hold pffCreating.
  void Initialize(TPluginFrameFlags flags, bool forced);
  TDeviceConflictLevel Validate();
  // Writes the proxy back into its object (common fields and the printed settings tree). A tree
  // that cannot be printed leaves the stored Custom text as it was, records the failure as the
  // proxy's conflict (an error) and answers false.
  bool FlushChanges();

  // Recording of validation results; an error ends the running validation.
  bool CheckError(const TDeviceConflict& conflict);
  bool CheckError(bool condition, const QString& message, TDeviceConflictLevel level);
  void SetError(const QString& message, TDeviceConflictLevel level);
  // The message is `format` with `args` put in for %1, %2, ... in turn.
  void SetError(const QString& format, const QVariantList& args, TDeviceConflictLevel level);
  // Forgets what the running validation recorded so far.
  void ClearConflict() { conflict_.Clear(); }

  IDevicePluginServant* Servant() const { return servant_; }
  TKDBDataValue* CustomRoot() const { return customRoot_; }
  bool CustomLoaded() const { return customLoaded_; }
  void SetCustomLoaded(bool v) { customLoaded_ = v; }
  const TDeviceConflict& Conflict() const { return conflict_; }
  TPluginFrameFlags Flags() const { return flags_; }
  bool KDBTreeUsed() const { return kdbTreeUsed_; }
  void SetKDBTreeUsed(bool v) { kdbTreeUsed_ = v; }

  virtual void Load() {}
  virtual void Save() {}
  virtual void FillHardcode() {}
  virtual void FillDefaults() {}
  virtual void Unload() {}
  virtual void CheckErrors() {}
  virtual QByteArray getCustomValue() = 0;
  virtual void setCustomValue(const QByteArray& text) = 0;
  virtual std::uint32_t getVersion() = 0;
  virtual void SetVersion(std::uint32_t v) = 0;
  virtual bool VelmConfigUpdated(IDevicePluginServant*, const TVelmConfigChangeList*) { return false; }
  virtual bool IsConfigParamterInUse(IDevicePluginServant*, TVelmConfigParameter, const QByteArray&, std::uint32_t) {
    return false;
  }
  virtual void UpdateConfigFiles(TConfigFileArray& files) { files.clear(); }
  virtual void GetConfigFileNames(TFileNamesArray& names) { names.clear(); }

  // Deleting a proxy runs Unload on the whole object first, then frees a tree left over.
  static void operator delete(TPluginObjectProxy* p, std::destroying_delete_t);
  // Frees the memory of a proxy whose constructor failed.
  static void operator delete(void* p) { ::operator delete(p); }

 protected:
  bool CreateCustomObjects(const QString& text, bool weak);
  void FreeCustomObjects();

 private:
  IDevicePluginServant* servant_;
  std::unique_ptr<TKDBDataTree> customTree_;
  TKDBDataValue* customRoot_ = nullptr;
  bool customLoaded_ = false;
  TDeviceConflict conflict_;
  TPluginFrameFlags flags_ = 0;
  bool kdbTreeUsed_ = true;
};

class TExtPluginObjectProxy : public TPluginObjectProxy {
 public:
  explicit TExtPluginObjectProxy(IDevicePluginServant* servant);
  ~TExtPluginObjectProxy() override;
  TDeviceConflictList& ExternalConflicts() { return external_; }
  bool ExtConflictsControlTrick() const { return controlTrick_; }
  void SetExtConflictsControlTrick(bool v) { controlTrick_ = v; }
  // The helper, made on first use from the class GetProxyHelperClass names.
  TBasicProxyHelper* Helper() const;
  virtual TProxyHelperClass GetProxyHelperClass() const;
  void CheckErrors() override;

 private:
  TDeviceConflictList external_;
  bool controlTrick_ = true;
  mutable std::unique_ptr<TBasicProxyHelper> helper_;
};

class TBasicProxyHelper {
 public:
  explicit TBasicProxyHelper(TPluginObjectProxy* proxy) : proxy_(proxy) {}
  virtual ~TBasicProxyHelper() = default;
  void SetError(const QString& message, TDeviceConflictLevel level) { proxy_->SetError(message, level); }
  void SetError(const QString& format, const QVariantList& args, TDeviceConflictLevel level) {
    proxy_->SetError(format, args, level);
  }
  TPluginObjectProxy* Proxy() const { return proxy_; }

 private:
  TPluginObjectProxy* proxy_;
};

// The checks of texts the common profile and device proxies use.
class TProxyHelper : public TBasicProxyHelper {
 public:
  using TBasicProxyHelper::TBasicProxyHelper;
  // Records an error when a character of the text is not in `allowed`.
  void CheckString(const QString& text, const QString& allowed, const QString& setting);
  // Records an error when a character of the text has no Windows-1252 byte (Check1252's text; a
  // secret's character is not named).
  void CheckCodePage(const QString& text, const QString& setting, bool secret = false);
  void CheckStringLength(const QString& text, int minimum, int maximum, const QString& setting,
                         bool emptyAllowed, TDeviceConflictLevel level);
};

// A proxy's helper as the class its proxy names; another class is an assertion failure.
template <class H>
H* TypedProxyHelper(TBasicProxyHelper* helper) {
  auto* typed = dynamic_cast<H*>(helper);
  if (!typed) throw std::logic_error("Assertion failure");
  return typed;
}

class TBasicProfileProxy : public TExtPluginObjectProxy {
 public:
  TBasicProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant);
  IDeviceProfile* Profile() const { return profile_; }
  virtual bool UpdateDefaultProfile() { return false; }
  QByteArray getCustomValue() override;
  void setCustomValue(const QByteArray& text) override;
  std::uint32_t getVersion() override;
  void SetVersion(std::uint32_t v) override;

 private:
  IDeviceProfile* profile_;
};

class TBasicDeviceProxy : public TExtPluginObjectProxy {
 public:
  TBasicDeviceProxy(IDevice* device, IDevicePluginServant* servant);
  IDevice* Device() const { return device_; }
  virtual bool SetScreenName(IDevicePluginServant*, const QString&) { return false; }
  QByteArray getCustomValue() override;
  void setCustomValue(const QByteArray& text) override;
  std::uint32_t getVersion() override { return 0; }
  void SetVersion(std::uint32_t) override {}

 private:
  IDevice* device_;
};

class TProfiledBasicDeviceProxy : public TBasicDeviceProxy {
 public:
  // With `owns`, the profile proxy is freed with the device proxy; a prepared profile is not.
  TProfiledBasicDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profileProxy,
                            bool owns);
  ~TProfiledBasicDeviceProxy() override;
  TBasicProfileProxy* ProfileProxy() const { return profileProxy_; }
  // The class of the device's profile proxy; the base names none (a family names its own).
  virtual const TProfileProxyClass* GetProfileProxyClass() const { return nullptr; }
  // Frees the owned profile proxy; with a profile, takes a proxy of GetProfileProxyClass over it
  // with this proxy's servant, holding the fixed values only. A profile without a class to take
  // it is an assertion failure.
  void setProfile(IDeviceProfile* profile);
  // Takes the given profile proxy (or none) in place of the current one, owning it;
  // ProfileProxyReplaced runs while the old one still lives.
  void ReplaceProfileProxy(std::unique_ptr<TBasicProfileProxy> proxy);

 protected:
  virtual void ProfileProxyReplaced(TBasicProfileProxy* old) { (void)old; }

 private:
  TBasicProfileProxy* profileProxy_;
  bool owns_;
};

// The common profile fields.
class TProfileProxy : public TBasicProfileProxy {
 public:
  using TBasicProfileProxy::TBasicProfileProxy;

  std::int64_t ProfileID = 0;
  TdpNameString DeviceType;
  bool SyslogIfNotRegistered = false;
  std::int32_t Codecs = 0;
  std::int32_t NumberOfLines = 0;
  bool HasAnalogLine = false, SupportsConferences = false, SendsSIPRegister = false, UnsolicitedMWI = false;
  bool SupportsEarlyMedia = false, SupportsAssertedIdentity = false;
  TdpDeviceDisplayType DisplayType = devdtNone;
  bool SupportsPage = false, SupportsIM = false, PrefixExtCalls = false, AllowLocationSpecOnPhone = false;
  TdpNameString Name;
  bool SupportsSIPBasedUpdate = false;
  TDPOptionList Options;
  bool IsDefault = false, UpdateDevicesRequired = false;
  std::int32_t FailoverNodeId = 0;
  QString FailoverSIPIP;
  std::int32_t FailoverSIPPort = 0;

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;
  virtual bool getGetsStaticIP() { return false; }
  virtual bool getIsDHCPServer() { return false; }
  virtual TdpNameString GetDeviceType() const = 0;
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TProxyHelper>; }
  TProxyHelper* Helper() const { return TypedProxyHelper<TProxyHelper>(TBasicProfileProxy::Helper()); }
  void ResetRedundancy();
  std::int32_t GetUnderlyingRedundancyNodeId();
};

// The profile proxy of a device as the model's class; another class is a programming error.
template <class P>
P* TypedProfileProxy(TBasicProfileProxy* p) {
  if (!p) return nullptr;
  auto* typed = dynamic_cast<P*>(p);
  if (!typed) throw std::logic_error("Assertion failure");
  return typed;
}

// The common device fields.
class TDeviceProxy : public TProfiledBasicDeviceProxy {
 public:
  using TProfiledBasicDeviceProxy::TProfiledBasicDeviceProxy;

  std::int64_t DeviceID = 0;
  TdpProtocolType Protocol = ptNotSet;
  std::int64_t ProfileID = 0;
  TdpNameString UniqueID;
  TdpNameString ProxyPassword;
  TdpIPAddressRec AssignedIP;
  std::int32_t AssignedPort = 0;
  QByteArray AssignedContact;
  TdpMACAddress MacAddress;
  std::int64_t NormalLocationID = 0;
  TdpIPAddressRec DHCP_SRV_Start_IP;
  TdpIPAddressRec DHCP_SRV_End_IP;
  QString Greeting;

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TProxyHelper>; }
  TProxyHelper* Helper() const { return TypedProxyHelper<TProxyHelper>(TProfiledBasicDeviceProxy::Helper()); }
  TProfileProxy* Profile() const { return TypedProfileProxy<TProfileProxy>(ProfileProxy()); }
  const TProfileProxyClass* ProfileProxyClass() const { return GetProfileProxyClass(); }
};

// Makes a proxy and runs its after-construction step.
template <class P, class... Args>
std::unique_ptr<P> MakeProxy(Args&&... args) {
  auto p = std::make_unique<P>(std::forward<Args>(args)...);
  p->AfterConstruction();
  return p;
}
