#include "DPProfileFrame.h"

#include <stdexcept>

#include "plugins/sdk/CommonPlugins.h"
#include "plugins/sdk/DLLStr.h"

TPluginProfileFrame::TPluginProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
    : TPluginFrame(owner, container, module) {}

TPluginProfileFrame::~TPluginProfileFrame() = default;

TProfileProxy* TPluginProfileFrame::ProfileProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TProfileProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

std::int32_t TPluginProfileFrame::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IID_IInterface || iid == IID_IBaseInterface || iid == IID_IPluginFrame || iid == IID_IPluginProfileFrame) {
    *obj = static_cast<IPluginProfileFrame*>(this);
    return DP_S_OK;
  }
  *obj = nullptr;
  return DP_E_NOINTERFACE;
}

void TPluginProfileFrame::FreeStr(PAnsiString* s) { DLLStrFree(s); }
void TPluginProfileFrame::FreeStr(PUnicodeString* s) { DLLStrFree(s); }

bool TPluginProfileFrame::PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) {
  if (message == 3) {  // the profile's name changed in the host's dialog
    if (TProfileProxy* proxy = Displaying() ? ProfileProxy() : nullptr) {
      const TdpNameString name = DPNameString(QByteArray(params ? reinterpret_cast<const char*>(params) : ""));
      if (DPNameText(name) != DPNameText(proxy->Name)) {
        proxy->Name = name;
        Validate();
      }
    }
    return true;
  }
  return TPluginFrame::PerformMessage(message, params, output);
}

bool TPluginProfileFrame::ShowProfile(IDeviceProfile* profile, TPluginFrameFlags flags) {
  if (!profile) return false;
  try {
    FProfile = profile;
    return DisplayInitialize(flags);
  } catch (const std::exception& e) {
    __DP_DP(0, "ShowProfile: %s", e.what());
    return false;
  }
}

void TPluginProfileFrame::HideProfile() {
  if (Displaying()) DisplayFinalize();
  FProfile = nullptr;
}

void TPluginProfileFrame::CreatePluginObjectProxy(std::unique_ptr<TPluginObjectProxy>& proxy) {
  const TProfileProxyClass* c = GetProfileProxyClass();
  if (!c || !c->Create || !FProfile) throw std::logic_error("Assertion failure");
  proxy = c->Create(FProfile, Container());
}
