// A plug-in with frames for the host's frame tests: models "Framed A" and "Framed B", each with a
// profile and a device frame holding a name edit. Model A's frames answer the range start (100)
// and the active tab ("Lines"); model B's answer no message. A profile named "warn" draws a
// warning, "bad" an error. A profile's failover address follows a change of the system address
// (velmcpIP, old to new) or of the failover system (velmcpRedundantNode) and counts as a use of a
// port-mapping address (velmcpPMapIP). A profile keeps a voice-mail extension in its settings,
// which follows a new voice-mail number (velmcpVM).
#include <QLineEdit>
#include <QVBoxLayout>

#include "DPDeviceFrame.h"
#include "DPProfileFrame.h"
#include "DevicePluginModule.h"
#include "KDBCustomUtils.h"
#include "Plugin.h"
#include "common/VelmVersionNote.h"
#include "plugins/sdk/DLLStr.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0"
                  "Internal Version\0" "14.0.1\0");

namespace {

template <int N>
TdpNameString type_of() {
  return DPNameString(N == 0 ? "Framed A" : "Framed B");
}

template <int N>
class TFramedProfileProxy : public TProfileProxy {
 public:
  using TProfileProxy::TProfileProxy;
  TdpNameString GetDeviceType() const override { return type_of<N>(); }
  void Load() override {
    TProfileProxy::Load();
    VoiceMail = LoadAnsiText(CustomRoot()->Fields(QStringLiteral("VoiceMail")));
  }
  void Save() override {
    TProfileProxy::Save();
    SaveAnsiText(CustomRoot()->Fields(QStringLiteral("VoiceMail")), VoiceMail);
  }
  void CheckErrors() override {
    TProfileProxy::CheckErrors();
    const QByteArray name = DPNameText(Name);
    if (name == "warn") SetError(QStringLiteral("Name is odd"), dclWarning);
    if (name == "bad") SetError(QStringLiteral("Name is bad"), dclError);
  }
  bool VelmConfigUpdated(IDevicePluginServant*, const TVelmConfigChangeList* changes) override {
    bool changed = false;
    if (const TVelmConfigChangedValue* vm = changes ? changes->GetItemByParameter(velmcpVM) : nullptr) {
      if (VoiceMail != vm->NewValue) {
        VoiceMail = vm->NewValue;
        changed = true;
      }
    }
    // A new failover system ("address:port") replaces the profile's failover address.
    if (const TVelmConfigChangedValue* r = changes ? changes->GetItemByParameter(velmcpRedundantNode) : nullptr) {
      FailoverSIPIP = r->NewValue;
      return true;
    }
    const TVelmConfigChangedValue* c = changes ? changes->GetItemByParameter(velmcpIP) : nullptr;
    if (!c || FailoverSIPIP != c->OldValue) return changed;
    FailoverSIPIP = c->NewValue;
    return true;
  }
  bool IsConfigParamterInUse(IDevicePluginServant*, TVelmConfigParameter p, const QByteArray& value,
                             std::uint32_t) override {
    return p == velmcpPMapIP && FailoverSIPIP.toLatin1() == value;
  }
  QString VoiceMail;
};

template <int N>
std::unique_ptr<TBasicProfileProxy> make_profile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TFramedProfileProxy<N>>(p, s);
}
template <int N>
constexpr TProfileProxyClass kProfileClass{&type_of<N>, &make_profile<N>};

std::unique_ptr<TBasicDeviceProxy> make_device(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p, bool o) {
  return MakeProxy<TDeviceProxy>(d, s, p, o);
}
constexpr TDeviceProxyClass kDeviceClass{true, &make_device};

bool answer(int model, std::uint32_t message, std::uintptr_t* output) {
  if (model != 0) return false;
  if (message == 1) {
    *output = 100;
    return true;
  }
  if (message == 4) {
    *output = reinterpret_cast<std::uintptr_t>(DLLStrSet("Lines"));
    return true;
  }
  return false;
}

template <int N>
class TFramedProfileFrame : public TPluginProfileFrame {
 public:
  TFramedProfileFrame(IPluginFrameContainer* c, IDevicePluginModule* m) : TPluginProfileFrame(nullptr, c, m) {
    auto* layout = new QVBoxLayout(this);
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("edName"));
    layout->addWidget(name);
  }
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override {
    return answer(N, message, output) || TPluginProfileFrame::PerformMessage(message, params, output);
  }
  QLineEdit* name;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override { return &kProfileClass<N>; }
  void StartupControls() override {
    connect(name, &QLineEdit::textChanged, this, [this](const QString& t) {
      if (SilentMode()) return;
      ProfileProxy()->Name = DPNameString(t.toLatin1());
      ValidateSetModified();
    });
  }
  void InitControls() override {
    TPluginProfileFrame::InitControls();
    name->setText(QString::fromLatin1(DPNameText(ProfileProxy()->Name)));
  }
};

template <int N>
class TFramedDeviceFrame : public TPluginDeviceFrame {
 public:
  TFramedDeviceFrame(IPluginFrameContainer* c, IDevicePluginModule* m) : TPluginDeviceFrame(nullptr, c, m) {}
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override {
    return answer(N, message, output) || TPluginDeviceFrame::PerformMessage(message, params, output);
  }

 protected:
  const TDeviceProxyClass* GetDeviceProxyClass() const override { return &kDeviceClass; }
};

template <int N>
class TFramedModule : public TDevicePluginModule {
 public:
  explicit TFramedModule(IDevicePlugin* plugin) : TDevicePluginModule(plugin, &kProfileClass<N>, &kDeviceClass) {
    SetPedigreeInfo(PHI(QStringLiteral("Test"), QString(), N));
  }

 protected:
  bool Feature(std::uint32_t index) override { return index == DPF_DEVICE_TYPE || index == DPF_USES_PROFILES; }
  const TPluginFrameClass* GetProfileFormClass() const override {
    static const TPluginFrameClass c{[](IPluginFrameContainer* ct, IDevicePluginModule* m) -> TPluginFrame* {
      return MakePluginFrame<TFramedProfileFrame<N>>(ct, m);
    }};
    return &c;
  }
  const TPluginFrameClass* GetDeviceFormClass() const override {
    static const TPluginFrameClass c{[](IPluginFrameContainer* ct, IDevicePluginModule* m) -> TPluginFrame* {
      return MakePluginFrame<TFramedDeviceFrame<N>>(ct, m);
    }};
    return &c;
  }
};

class TFramedPlugin : public TDevicePlugin {
 public:
  TFramedPlugin() { SetPluginID(QStringLiteral("Framed Devices")); }

 protected:
  void CreateModules() override {
    AddModule(std::make_unique<TFramedModule<0>>(this));
    AddModule(std::make_unique<TFramedModule<1>>(this));
  }
};

}  // namespace

DP_PLUGIN_ENTRY_POINTS(TFramedPlugin)
