// TarnM profile and device proxies. The settings are read from the settings tree of the host
// object's Custom text and written back into it; the device proxy produces the phone file.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include "BaseDeviceProxy.h"
#include "DevicePluginModule.h"
#include "PluginObjectProxies.h"
#include "TarnMSettings.h"
#include "TarnMTypes.h"

class TTarnMProfileProxyHelper : public TProxyHelper {
 public:
  using TProxyHelper::TProxyHelper;
  // An error with the parser's message when the custom text does not parse.
  void CheckCustom(const QByteArray& text, bool newFormat);
  // An error when the profile's failover node is still to be chosen (-1).
  void CheckFailover();
  // Forgets what the proxy recorded so far, then checks the custom text.
  void CheckSettings(const TTarnMProfileSettings& settings);
};

class TTarnMDeviceProxyHelper : public TProxyHelper {
 public:
  using TProxyHelper::TProxyHelper;
  // An error unless the twelve hexadecimal digits start with the maker's prefix.
  void CheckMAC(const QString& mac);
};

class TTarnMProfileProxy : public TProfileProxy {
 public:
  TTarnMProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant, TTarnMModel model);

  TTarnMModel Model() const { return model_; }
  QByteArray Custom() const;
  int CustomVersion() const;
  bool IsNew() const { return isNew_; }
  const TTarnMProfileSettings* Settings() const { return settings_.get(); }
  TTarnMProfileSettings* Settings() { return settings_.get(); }

  void Load() override;
  // The settings into the tree, the auto-answer option, early media; devices must be updated.
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  void UpdateConfigFiles(TConfigFileArray& files) override { files.clear(); }
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TTarnMProfileProxyHelper>; }
  TTarnMProfileProxyHelper* Helper() const {
    return TypedProxyHelper<TTarnMProfileProxyHelper>(TProfileProxy::Helper());
  }
  // The profile's part of the phone file.
  std::string GenerateAutoConfig(bool includeKeys) const;
  // Runs before every validation; the profile frame closes its open cell editors in it.
  std::function<void()> OnBeforeCheck;
  // The settings back to their defaults; true when that changed the stored form or the options,
  // or the default profile must be stored again anyway.
  bool UpdateDefaultProfile() override;
  bool getGetsStaticIP() override;
  // Follows the system's address, port mapping, page server and failover node; true when the
  // profile changed and must be stored.
  bool VelmConfigUpdated(IDevicePluginServant* servant, const TVelmConfigChangeList* changes) override;
  // The first line's backup registrar is the failover node when a Velm network exists.
  void SyncRedundancyConfig();
  TdpNameString GetDeviceType() const override;

 private:
  TTarnMModel model_;
  bool forceUpdateDefault_ = false;
  bool isNew_ = true;
  std::unique_ptr<TTarnMProfileSettings> settings_;
};

class TTarnMDeviceProxy : public TBaseDeviceProxy {
 public:
  TTarnMDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profile, bool owns,
                    TTarnMModel model);
  // The profile proxy class of the device's model.
  const TProfileProxyClass* GetProfileProxyClass() const override;

  // The MAC as twelve hexadecimal digits (upper case).
  QString MacText() const;
  // "<mac>.cfg" with the MAC in lower case.
  QString ConfigFileName() const;

  TTarnMDeviceSettings* Settings() { return settings_.get(); }

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  void GetConfigFileNames(TFileNamesArray& names) override;
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TTarnMDeviceProxyHelper>; }
  TTarnMDeviceProxyHelper* Helper() const {
    return TypedProxyHelper<TTarnMDeviceProxyHelper>(TBaseDeviceProxy::Helper());
  }
  // The line the device registers with the system: the first (null before the settings load).
  TLine* GetVelmLine();
  // Whether the device's profile gives it a static address.
  bool IsStaticIP() const;
  // The device's part of the phone file.
  std::string GenerateAutoConfig() const;
  // The phone file "<mac>.cfg"; raises ETarnMConfig when a custom text does not parse.
  void UpdateConfigFiles(TConfigFileArray& files) override;
  bool SetScreenName(IDevicePluginServant* servant, const QString& name) override;

 protected:
  // The device settings follow the new profile's settings; without one they keep a copy of the
  // old profile's.
  void ProfileProxyReplaced(TBasicProfileProxy* old) override;

 private:
  // The LAN address from the assigned address, under a profile of static addresses only.
  void UpdateLanIP();
  TTarnMModel model_;
  std::unique_ptr<TTarnMDeviceSettings> settings_;
  std::unique_ptr<TTarnMProfileSettings> ownProfile_;
};

// The proxies of one model: the family's, naming the model.
template <TTarnMModel M>
class TTarnMModelProfileProxy : public TTarnMProfileProxy {
 public:
  TTarnMModelProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant)
      : TTarnMProfileProxy(profile, servant, M) {}
  static constexpr TTarnMModel GetModel() { return M; }
};
template <TTarnMModel M>
class TTarnMModelDeviceProxy : public TTarnMDeviceProxy {
 public:
  TTarnMModelDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profile, bool owns)
      : TTarnMDeviceProxy(device, servant, profile, owns, M) {}
};
using TTarnMAlderProfileProxy = TTarnMModelProfileProxy<tmAlder>;
using TTarnMBirchProfileProxy = TTarnMModelProfileProxy<tmBirch>;
using TTarnMAspenProfileProxy = TTarnMModelProfileProxy<tmAspen>;
using TTarnMCherryProfileProxy = TTarnMModelProfileProxy<tmCherry>;
using TTarnMDogwoodProfileProxy = TTarnMModelProfileProxy<tmDogwood>;
using TTarnRLindenProfileProxy = TTarnMModelProfileProxy<trLinden>;
using TTarnROliveProfileProxy = TTarnMModelProfileProxy<trOlive>;
using TTarnRPoplarProfileProxy = TTarnMModelProfileProxy<trPoplar>;
using TTarnRSpruceProfileProxy = TTarnMModelProfileProxy<trSpruce>;
using TTarnRMagnoliaProfileProxy = TTarnMModelProfileProxy<trMagnolia>;
using TTarnMAlderDeviceProxy = TTarnMModelDeviceProxy<tmAlder>;
using TTarnMBirchDeviceProxy = TTarnMModelDeviceProxy<tmBirch>;
using TTarnMAspenDeviceProxy = TTarnMModelDeviceProxy<tmAspen>;
using TTarnMCherryDeviceProxy = TTarnMModelDeviceProxy<tmCherry>;
using TTarnMDogwoodDeviceProxy = TTarnMModelDeviceProxy<tmDogwood>;
using TTarnRLindenDeviceProxy = TTarnMModelDeviceProxy<trLinden>;
using TTarnROliveDeviceProxy = TTarnMModelDeviceProxy<trOlive>;
using TTarnRPoplarDeviceProxy = TTarnMModelDeviceProxy<trPoplar>;
using TTarnRSpruceDeviceProxy = TTarnMModelDeviceProxy<trSpruce>;
using TTarnRMagnoliaDeviceProxy = TTarnMModelDeviceProxy<trMagnolia>;

// The family's module: device type, pedigree and the feature answers; the model modules below
// name the frame classes.
class TTarnMBasePluginModule : public TDevicePluginModule {
 public:
  TTarnMBasePluginModule(IDevicePlugin* plugin, TTarnMModel model);
  TTarnMModel Model() const { return model_; }

 protected:
  bool Feature(std::uint32_t index) override;

 private:
  TTarnMModel model_;
};

// The proxy classes of a model.
const TProfileProxyClass* TarnMProfileProxyClass(TTarnMModel m);
const TDeviceProxyClass* TarnMDeviceProxyClass(TTarnMModel model);

// Device type and pedigree of a model.
QString TarnMDeviceTypeName(TTarnMModel m);
TPedHierInfo TarnMPedigree(TTarnMModel m);
// The settings' questions to the Velm system, asked through the host's servant.
TTarnMServantPtr TarnMServantOf(IDevicePluginServant* servant);
// Whether the host program was started with "tarnmallmacs" (any MAC accepted).
void SetTarnMAllMacs(bool on);
