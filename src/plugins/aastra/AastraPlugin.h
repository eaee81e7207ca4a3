// DP_VendorAastra: one module, "Aastra", whose profiles choose the phone model inside the
// profile text; everything else is the TarnT code.
#pragma once

#include "DevicePluginModule.h"
#include "Plugin.h"
#include "TarnTDeviceProxy.h"
#include "TarnTFrames.h"
#include "TarnTProfileProxy.h"

// The Aastra model whose id equals the text (any case); the first model when none does.
TAastraModels ModelByID(const QString& id);

class TAastraProfileProxy : public TTarnTBaseProfileProxy {
 public:
  using TTarnTBaseProfileProxy::TTarnTBaseProfileProxy;
  static TdpNameString DeviceTypeName() { return DPNameString(QByteArrayLiteral("Aastra")); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  void SaveSIPSettings() override;
  bool IsSupportedModel(TAastraModels m) override { return m <= am39i; }
  TAastraModels GetModel() override;
  bool CanConfigureRedundancy() override { return false; }

 protected:
  // The library carries no default texts for Aastra phones.
  QString DefaultText() const override { return QString(); }
};

class TAastraDeviceProxyHelper : public TTarnTBaseDeviceProxyHelper {
 public:
  using TTarnTBaseDeviceProxyHelper::TTarnTBaseDeviceProxyHelper;
};

class TAastraDeviceProxy : public TTarnTBaseDeviceProxy {
 public:
  using TTarnTBaseDeviceProxy::TTarnTBaseDeviceProxy;
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TAastraDeviceProxyHelper>; }
};

// The Aastra module's frames: classes of their own, so that its UI-test wrappers are found.
class TAastraProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
 public:
  using TTarnTBaseProfileFrame::TTarnTBaseProfileFrame;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override;
};

class TAastraDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
 public:
  using TTarnTBaseDeviceFrame::TTarnTBaseDeviceFrame;

 protected:
  const TDeviceProxyClass* GetDeviceProxyClass() const override;
  const TProfileProxyClass* GetDeviceProfileProxyClass() const override;
};

class TAastraPluginModule : public TDevicePluginModule {
 public:
  explicit TAastraPluginModule(IDevicePlugin* plugin);

 protected:
  bool Feature(std::uint32_t index) override;
  const TPluginFrameClass* GetDeviceFormClass() const override;
  const TPluginFrameClass* GetProfileFormClass() const override;
};

class TAastraPlugin : public TDevicePlugin {
 public:
  TAastraPlugin();

 protected:
  void CreateModules() override;
};
