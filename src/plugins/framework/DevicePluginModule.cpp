#include "DevicePluginModule.h"

#include "DPHelpModule.h"

#include <QObject>

#include "DPFrame.h"
#include "plugins/sdk/CommonPlugins.h"
#include "plugins/sdk/DLLStr.h"

namespace {

// Nothing raised inside these module operations reaches the host: the failure is logged and the
// operation answers its neutral value. The configuration-file updates pass theirs on.
template <typename F, typename R>
R guarded(const char* what, R fallback, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    __DP_DP(0, "%s: %s", what, e.what());
  } catch (...) {
    __DP_DP(0, "%s: unknown exception", what);
  }
  return fallback;
}

}  // namespace

TPedHierInfo PHI(const QString& path, const QString& devType, std::int32_t order) { return {path, devType, order}; }

TDevicePluginModule::TDevicePluginModule(IDevicePlugin* plugin, const TProfileProxyClass* profileClass,
                                         const TDeviceProxyClass* deviceClass)
    : plugin_(plugin), profileClass_(profileClass), deviceClass_(deviceClass) {
  if (profileClass_ && profileClass_->GetDeviceType) deviceType_ = profileClass_->GetDeviceType();
  if (deviceType_.length > 31) deviceType_.length = 31;
}

TDevicePluginModule::~TDevicePluginModule() = default;

std::int32_t TDevicePluginModule::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IID_IInterface || iid == IID_IBaseInterface || iid == IID_IDevicePluginModule) {
    *obj = static_cast<IDevicePluginModule*>(this);
    return DP_S_OK;
  }
  *obj = nullptr;
  return DP_E_NOINTERFACE;
}

void TDevicePluginModule::FreeStr(PAnsiString* s) { DLLStrFree(s); }
void TDevicePluginModule::FreeStr(PUnicodeString* s) { DLLStrFree(s); }

std::unique_ptr<TBasicProfileProxy> TDevicePluginModule::CreateProfileProxy(IDeviceProfile* profile,
                                                                            IDevicePluginServant* servant) {
  if (!profileClass_ || !profileClass_->Create) throw std::logic_error("Assertion failure");
  std::unique_ptr<TBasicProfileProxy> p = profileClass_->Create(profile, servant);
  p->Initialize(0, true);
  return p;
}

std::unique_ptr<TBasicDeviceProxy> TDevicePluginModule::CreateDeviceProxy(
    IDevice* device, std::unique_ptr<TBasicProfileProxy> profileProxy, IDevicePluginServant* servant) {
  if (!deviceClass_ || !deviceClass_->Create) throw std::logic_error("Assertion failure");
  if (!device) throw std::logic_error("Assertion failure");
  TBasicProfileProxy* raw = deviceClass_->Profiled ? profileProxy.release() : nullptr;
  std::unique_ptr<TBasicDeviceProxy> d = deviceClass_->Create(device, servant, raw, true);
  d->Initialize(0, true);
  return d;
}

std::unique_ptr<TBasicDeviceProxy> TDevicePluginModule::CreateDeviceProxyOver(IDevice* device,
                                                                              TBasicProfileProxy* prepared,
                                                                              IDevicePluginServant* servant) {
  if (!deviceClass_ || !deviceClass_->Create) throw std::logic_error("Assertion failure");
  std::unique_ptr<TBasicDeviceProxy> d =
      deviceClass_->Create(device, servant, deviceClass_->Profiled ? prepared : nullptr, false);
  d->Initialize(0, true);
  return d;
}

TConflictLevel TDevicePluginModule::ValidateGetResults(TPluginObjectProxy& proxy, PAnsiString* message) {
  const TDeviceConflictLevel level = proxy.Validate();
  if (message) *message = DLLStrSet(proxy.Conflict().Message);
  return static_cast<TConflictLevel>(level);
}

namespace {
void error_message(PAnsiString* message, const char* text) {
  if (message && !*message) *message = DLLStrSet(text);
}
}  // namespace

namespace {
QObject* make_frame(const TPluginFrameClass* c, const char* prefix, IPluginFrameContainer* container,
                    IDevicePluginModule* module) {
  if (!c || !c->Create) {
    __DP_DP(0, "%sFrame: Assertion failure", prefix);
    return nullptr;
  }
  static std::uint32_t serial = 0;
  TPluginFrame* f = c->Create(container, module);
  if (f) {
    f->setObjectName(QString::asprintf("%sFrame%08X", prefix, ++serial));
    TdmDPHelp::SetFrameHelpContext(f, QLatin1String(prefix) + QLatin1String("Frame"));
  }
  return f;
}
}  // namespace

QObject* TDevicePluginModule::CreateDeviceFrame(IPluginFrameContainer* container) {
  return guarded("CreateDeviceFrame", static_cast<QObject*>(nullptr),
                 [&] { return make_frame(GetDeviceFormClass(), "Device", container, this); });
}

QObject* TDevicePluginModule::CreateProfileFrame(IPluginFrameContainer* container) {
  return guarded("CreateProfileFrame", static_cast<QObject*>(nullptr),
                 [&] { return make_frame(GetProfileFormClass(), "Profile", container, this); });
}

void TDevicePluginModule::FreeFrame(QObject** frame) {
  if (!frame || !*frame) return;
  TPluginFrame* f = AsPluginFrame(*frame);
  if (!f) {
    __DP_DP(0, "FreeFrame: Assertion failure");
    return;
  }
  guarded("FreeFrame", 0, [&] {
    FreePluginFrame(f);
    return 0;
  });
  *frame = nullptr;
}

TConflictLevel TDevicePluginModule::ValidateProfile(IDeviceProfile* profile, IDevicePluginServant* servant,
                                                    PAnsiString* message) {
  if (message) *message = nullptr;
  const TConflictLevel r = guarded("ValidateProfile", clvError, [&] {
    auto proxy = CreateProfileProxy(profile, servant);
    return ValidateGetResults(*proxy, message);
  });
  error_message(message, "The profile could not be checked");
  return r;
}

bool TDevicePluginModule::UpdateVelmConfigInProfile(IDeviceProfile* profile, IDevicePluginServant* servant,
                                                    const TVelmConfigChangeList* changes) {
  return guarded("UpdateVelmConfigInProfile", false, [&] {
    auto proxy = CreateProfileProxy(profile, servant);
    const bool changed = proxy->VelmConfigUpdated(servant, changes);
    return changed && proxy->FlushChanges();
  });
}

bool TDevicePluginModule::IsConfigParameterInUse(IDeviceProfile* profile, IDevicePluginServant* servant,
                                                 TVelmConfigParameter parameter, const char* value,
                                                 std::uint32_t data) {
  return guarded("IsConfigParameterInUse", false, [&] {
    auto proxy = CreateProfileProxy(profile, servant);
    const bool used = proxy->IsConfigParamterInUse(servant, parameter, DLLStrGet(value), data);
    if (used) proxy->FlushChanges();
    return used;
  });
}

bool TDevicePluginModule::UpdateDefaultProfile(IDeviceProfile* profile, IDevicePluginServant* servant) {
  return guarded("UpdateDefaultProfile", false, [&] {
    auto proxy = CreateProfileProxy(profile, servant);
    const bool changed = proxy->UpdateDefaultProfile();
    return changed && proxy->FlushChanges();
  });
}

bool TDevicePluginModule::SetScreenName(IDevice* device, IDeviceProfile* profile, IDevicePluginServant* servant,
                                        const char16_t* name) {
  return guarded("SetScreenName", false, [&] {
    auto dev = CreateDeviceProxy(device, profile ? CreateProfileProxy(profile, servant) : nullptr, servant);
    const bool changed = dev->SetScreenName(servant, DLLStrGetWide(name));
    return changed && dev->FlushChanges();
  });
}

TConflictLevel TDevicePluginModule::ValidateDevice(IDevice* device, IDeviceProfile* profile,
                                                   IDevicePluginServant* servant, PAnsiString* message) {
  if (message) *message = nullptr;
  const TConflictLevel r = guarded("ValidateDevice", clvError, [&] {
    auto dev = CreateDeviceProxy(device, profile ? CreateProfileProxy(profile, servant) : nullptr, servant);
    return ValidateGetResults(*dev, message);
  });
  error_message(message, "The device could not be checked");
  return r;
}

TConflictLevel TDevicePluginModule::ValidateDevice(IDevice* device, TProfileHandle handle,
                                                   IDevicePluginServant* servant, PAnsiString* message) {
  if (message) *message = nullptr;
  const TConflictLevel r = guarded("ValidateDevice", clvError, [&] {
    if (!handle) throw std::logic_error("Assertion failure");
    auto dev = CreateDeviceProxyOver(device, reinterpret_cast<TBasicProfileProxy*>(handle), servant);
    return ValidateGetResults(*dev, message);
  });
  error_message(message, "The device could not be checked");
  return r;
}

TProfileHandle TDevicePluginModule::ValidateDevice_PrepareProfile(IDeviceProfile* profile,
                                                                  IDevicePluginServant* servant) {
  return guarded("ValidateDevice_PrepareProfile", TProfileHandle(0), [&] {
    return reinterpret_cast<TProfileHandle>(CreateProfileProxy(profile, servant).release());
  });
}

void TDevicePluginModule::ValidateDevice_FreePreparedProfile(TProfileHandle handle) {
  if (!handle) {
    __DP_DP(0, "ValidateDevice_FreePreparedProfile: Assertion failure");
    return;
  }
  delete reinterpret_cast<TBasicProfileProxy*>(handle);
}

void TDevicePluginModule::UpdateProfileConfigFiles(IDeviceProfile* profile, IDevicePluginServant* servant,
                                                   TConfigFileArray* files) {
  if (!files) return;
  files->clear();
  // A failure (a stored text that does not parse) reaches the host with no file at all: the
  // phone must not silently keep a stale file.
  try {
    CreateProfileProxy(profile, servant)->UpdateConfigFiles(*files);
  } catch (...) {
    files->clear();
    throw;
  }
}

void TDevicePluginModule::UpdateDeviceConfigFiles(IDevice* device, IDeviceProfile* profile,
                                                  IDevicePluginServant* servant, TConfigFileArray* files) {
  if (!files) return;
  files->clear();
  try {
    auto dev = CreateDeviceProxy(device, profile ? CreateProfileProxy(profile, servant) : nullptr, servant);
    dev->UpdateConfigFiles(*files);
  } catch (...) {
    files->clear();  // never half a set of files
    throw;
  }
}

void TDevicePluginModule::GetProfileConfigFileNames(IDeviceProfile* profile, IDevicePluginServant* servant,
                                                    TFileNamesArray* names) {
  if (!names) return;
  names->clear();
  guarded("GetProfileConfigFileNames", 0, [&] {
    CreateProfileProxy(profile, servant)->GetConfigFileNames(*names);
    return 0;
  });
}

void TDevicePluginModule::GetDeviceConfigFileNames(IDevice* device, IDeviceProfile* profile,
                                                   IDevicePluginServant* servant, TFileNamesArray* names) {
  if (!names) return;
  names->clear();
  guarded("GetDeviceConfigFileNames", 0, [&] {
    auto dev = CreateDeviceProxy(device, profile ? CreateProfileProxy(profile, servant) : nullptr, servant);
    dev->GetConfigFileNames(*names);
    return 0;
  });
}

bool TDevicePluginModule::getFeature(std::uint32_t index) {
  return guarded("getFeature", false, [&] { return Feature(index); });
}

PAnsiString TDevicePluginModule::getPedigree() {
  QString text = pedigree_.Pedigree;
  if (!text.isEmpty() && !pedigree_.DevType.isEmpty()) text += QLatin1Char('/');
  text += pedigree_.DevType;
  return DLLStrSetW1252(text);
}
