// The TarnT device proxy: the phone's own part of the configuration (LAN address, per line the
// SIP device id, authentication name, password and screen name, and its key assignments) in a
// configuration-library handle over the device's Custom text.
#pragma once

#include <array>
#include <memory>

#include "BaseDeviceProxy.h"
#include "TarnTKeySettings.h"

class TTarnTBaseProfileProxy;

struct TTarnTDeviceRegNum {
  QString DeviceID, UserName, Password, ScreenName;
};
struct TTarnTDeviceSettings {
  std::array<TTarnTDeviceRegNum, 9> Lines;
};

// The family's device proxy helper (the common checks of the framework's).
class TTarnTBaseDeviceProxyHelper : public TProxyHelper {
 public:
  using TProxyHelper::TProxyHelper;
};

class TTarnTBaseDeviceProxy : public TBaseDeviceProxy {
 public:
  TTarnTBaseDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profileProxy, bool owns);
  ~TTarnTBaseDeviceProxy() override;

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void CheckErrors() override;
  bool SetScreenName(IDevicePluginServant* servant, const QString& value) override;
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TTarnTBaseDeviceProxyHelper>; }

  // False when the library refuses the text (the handle then holds nothing).
  bool SetBodyToDLL();
  void GetBodyFromDLL();
  void LoadLineSettings();
  void SaveLineSettings();

  TTarnTBaseProfileProxy* ProfileProxy() const;
  int LineCount() const;
  int LineNumber(int index) const;
  int GetHomeVelmIndex() const;
  int GetRedundancyIndex() const;
  bool GetsStaticIP() const;

  const QString& Body() const { return body_; }
  void SetBody(const QString& b) { body_ = b; }
  bool BodyValid() const { return bodyValid_; }
  void SetBodyValid(bool v) { bodyValid_ = v; }
  std::uint32_t Handle() const { return id_; }
  TTarnTKeySettings& TarnTKeySettings() { return *keySettings_; }

  TTarnTDeviceSettings Settings;

 protected:
  void ProfileProxyReplaced(TBasicProfileProxy* old) override;

 private:
  QString GetConfigValue(const QString& key, const QString& def = QString()) const;
  void SetConfigValue(const QString& key, const QString& value);
  void DeleteConfigValue(const QString& key);
  void RefreshKeyList();

  std::uint32_t id_;
  QString body_;
  bool bodyValid_ = true;
  std::unique_ptr<TTarnTKeySettings> keySettings_;
};
