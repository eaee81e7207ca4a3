#include "DPDeviceFrame.h"

#include <stdexcept>

#include "DPUtils.h"
#include "plugins/sdk/CommonPlugins.h"
#include "plugins/sdk/DLLStr.h"

TPluginDeviceFrame::TPluginDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
    : TPluginFrame(owner, container, module) {}

TPluginDeviceFrame::~TPluginDeviceFrame() = default;

TDeviceProxy* TPluginDeviceFrame::DeviceProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TDeviceProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

std::int32_t TPluginDeviceFrame::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IID_IInterface || iid == IID_IBaseInterface || iid == IID_IPluginFrame || iid == IID_IPluginDeviceFrame) {
    *obj = static_cast<IPluginDeviceFrame*>(this);
    return DP_S_OK;
  }
  *obj = nullptr;
  return DP_E_NOINTERFACE;
}

void TPluginDeviceFrame::FreeStr(PAnsiString* s) { DLLStrFree(s); }
void TPluginDeviceFrame::FreeStr(PUnicodeString* s) { DLLStrFree(s); }

bool TPluginDeviceFrame::PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) {
  return TPluginFrame::PerformMessage(message, params, output);
}

bool TPluginDeviceFrame::ShowDevice(IDevice* device, IDeviceProfileList* profiles, TPluginFrameFlags flags) {
  if (!device) return false;
  try {
    FDevice = device;
    FProfilesList = profiles;
    return DisplayInitialize(flags);
  } catch (const std::exception& e) {
    __DP_DP(0, "ShowDevice: %s", e.what());
    return false;
  }
}

void TPluginDeviceFrame::HideDevice() {
  if (Displaying()) DisplayFinalize();
  FDevice = nullptr;
  FProfilesList = nullptr;
}

const TProfileProxyClass* TPluginDeviceFrame::GetDeviceProfileProxyClass() const {
  auto* m = dynamic_cast<TDevicePluginModule*>(Module());
  return m ? m->ProfileClass() : nullptr;
}

std::unique_ptr<TBasicProfileProxy> TPluginDeviceFrame::MakeProfileProxy(IDeviceProfile* profile) {
  const TProfileProxyClass* c = GetDeviceProfileProxyClass();
  if (!profile || !c || !c->Create) return nullptr;
  std::unique_ptr<TBasicProfileProxy> p = c->Create(profile, Container());
  p->Initialize(0, true);  // fixed values only
  return p;
}

void TPluginDeviceFrame::CreatePluginObjectProxy(std::unique_ptr<TPluginObjectProxy>& proxy) {
  const TDeviceProxyClass* c = GetDeviceProxyClass();
  if (!c || !c->Create || !FDevice) throw std::logic_error("Assertion failure");
  std::unique_ptr<TBasicProfileProxy> profileProxy;
  if (c->Profiled) {
    const std::int32_t i = GetProfileIndexFromProfilesList(FProfilesList, FDevice->getProfileID());
    if (i >= 0) profileProxy = MakeProfileProxy(FProfilesList->getProfile(i));
  }
  std::unique_ptr<TBasicDeviceProxy> device = c->Create(FDevice, Container(), profileProxy.release(), true);
  proxy = std::move(device);
  UpdateCurrentProfile();
}

void TPluginDeviceFrame::UpdateCurrentProfile() {
  if (!FProfilesList) return;
  auto* device = dynamic_cast<TDeviceProxy*>(PluginObjectProxy());
  if (!device) return;
  const std::int32_t i = GetProfileIndexFromProfilesList(FProfilesList, device->ProfileID);
  IDeviceProfile* profile = i >= 0 ? FProfilesList->getProfile(i) : nullptr;
  // A device proxy that names no profile proxy class takes the frame's.
  if (device->GetProfileProxyClass())
    device->setProfile(profile);
  else
    device->ReplaceProfileProxy(MakeProfileProxy(profile));
}
