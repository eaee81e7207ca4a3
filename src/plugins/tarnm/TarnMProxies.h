// TarnM profile and device proxies. This build keeps the settings tree as it was stored (it
// writes back only the host fields) and produces no phone file of its own: the generated
// settings are not part of it.
#pragma once

#include <QByteArray>
#include <QString>

#include "DevicePluginModule.h"
#include "PluginObjectProxies.h"
#include "TarnMTypes.h"

class TTarnMProfileProxy : public TProfileProxy {
 public:
  TTarnMProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant, TTarnMModel model);

  TTarnMModel Model() const { return model_; }
  const QByteArray& Custom() const { return custom_; }
  int CustomVersion() const { return customVersion_; }
  bool IsNew() const { return isNew_; }

  void Load() override;
  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  void UpdateConfigFiles(TConfigFileArray& files) override { files.clear(); }
  TdpNameString GetDeviceType() const override;

 private:
  TTarnMModel model_;
  bool forceUpdateDefault_ = false;
  bool isNew_ = true;
  QByteArray custom_;
  int customVersion_ = 0;
};

class TTarnMDeviceProxy : public TDeviceProxy {
 public:
  TTarnMDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profile, bool owns);

  // The MAC as twelve hexadecimal digits (upper case).
  QString MacText() const;
  // "<mac>.cfg" with the MAC in lower case.
  QString ConfigFileName() const;

  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  void GetConfigFileNames(TFileNamesArray& names) override;
  bool SetScreenName(IDevicePluginServant* servant, const QString& name) override;

 private:
  QByteArray custom_;
};

// The module of one model: device type, pedigree and the family's feature answers.
class TTarnMBasePluginModule : public TDevicePluginModule {
 public:
  TTarnMBasePluginModule(IDevicePlugin* plugin, TTarnMModel model);
  TTarnMModel Model() const { return model_; }

 protected:
  bool Feature(std::uint32_t index) override;

 private:
  TTarnMModel model_;
};

// Device type and pedigree of a model.
QString TarnMDeviceTypeName(TTarnMModel m);
TPedHierInfo TarnMPedigree(TTarnMModel m);
// Whether the host program was started with "tarnmallmacs" (any MAC accepted).
void SetTarnMAllMacs(bool on);
