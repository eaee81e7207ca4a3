// DP_VendorPolycom: the profile proxy with its checks and the device proxy, each producing the
// phone's configuration files.
#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

#include "BaseDeviceProxy.h"
#include "PolycomConfig.h"

class IPluginFrameContainer;

// The insert-mode count check raises this for the frame to show.
class EPolyException : public std::runtime_error {
 public:
  explicit EPolyException(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

// The refusal of a text the settings or the phone's files cannot carry, as
// "Invalid character \"U+XXXX\" in <setting>", or "Invalid character in <setting>" for a
// `secret`, whose characters stay out of messages; empty when every character is kept.
QString PolycomTextRefusal(const QString& text, const QString& setting, bool secret = false);

class TPolycomProfileProxy;

class TPolycomProfProxyHelper {
 public:
  explicit TPolycomProfProxyHelper(TPolycomProfileProxy* proxy) : proxy_(proxy) {}
  void CheckRegNumbers();
  void ValidateRNSCount(bool insertMode);
  void CheckAudio();
  void CheckIPAndProv();
  void ValidateXMLConfig();
  void CheckFailover();
  // Texts the settings tree or the phone's files cannot carry as typed.
  void CheckTexts();

 private:
  TPolycomProfileSettings& Settings() const;
  TPolycomProfileProxy* proxy_;
};

class TPolycomProfileProxy : public TProfileProxy {
 public:
  TPolycomProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant);
  ~TPolycomProfileProxy() override;
  static TdpNameString DeviceTypeName();
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  bool VelmConfigUpdated(IDevicePluginServant* servant, const TVelmConfigChangeList* changes) override;
  void UpdateConfigFiles(TConfigFileArray& files) override;
  void GetConfigFileNames(TFileNamesArray& names) override;

  void SyncRedundancyConfig();
  // The names of the files UpdateConfigFiles gives, in their order, without writing them.
  QStringList ConfigFileNamesInOrder() const;
  // The file collection of the store of the profile's version.
  TPolycomFileCollection GenerateConfigFiles();

  TPolycomProfileSettings& Settings() { return *settings_; }
  TRegistrationNumbers& RegistrationNumbers() { return settings_->RegistrationNumbers; }
  TPolycomProfProxyHelper& PolyHelper() { return helper_; }
  std::uint32_t ProfileVersion() const { return loadedCounter_; }
  TPolycomSoftwareVersion LoadedPolycomVersion() const { return oldVersion_; }
  void (*OnBeforeCheck)(void* context) = nullptr;
  void* OnBeforeCheckContext = nullptr;
  // The hosting frame's container, through which SetConflict shows a conflict.
  IPluginFrameContainer* Container() const { return container_; }
  void SetContainer(IPluginFrameContainer* c) { container_ = c; }
  // Passes the conflict to the container, unless both it and the last one passed are none.
  void SetConflict(TConflictLevel level, TConflictKind kind, const QString& message);

 private:
  IPluginFrameContainer* container_ = nullptr;
  TConflictLevel oldConflictLevel_ = clvNone;
  std::unique_ptr<TPolycomProfileSettings> settings_;
  std::unique_ptr<TPolycomProfileConfigXml20> xml20_;
  std::unique_ptr<TPolycomProfileConfigXml33> xml33_;
  std::unique_ptr<TPolycomProfileConfigKdb> kdb_;
  TPolycomProfProxyHelper helper_;
  TPolycomSoftwareVersion oldVersion_ = psv20;
  QString oldSipAppName_;
  std::uint32_t loadedCounter_ = 0;
};

// The device proxy's helper: the base device checks, none of its own.
class TPolycomProxyHelper : public TProxyHelper {
 public:
  using TProxyHelper::TProxyHelper;
};

class TPolycomDeviceProxy : public TBaseDeviceProxy {
 public:
  TPolycomDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profileProxy, bool owns);
  ~TPolycomDeviceProxy() override;
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TPolycomProxyHelper>; }

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void UpdateConfigFiles(TConfigFileArray& files) override;
  void GetConfigFileNames(TFileNamesArray& names) override;
  bool SetScreenName(IDevicePluginServant* servant, const QString& name) override;
  // The base device checks, then the texts of the lines and the custom block, which are refused
  // when the stored settings or the phone's files cannot carry them as typed.
  void CheckErrors() override;

  TPolycomProfileProxy* PolyProfile() const;
  TPolycomProfileSettings* ProfileSettings() const;
  // The settings, the custom block converted first when the profile's version asks for it.
  TPolycomDeviceSettings& Settings() {
    BringCustomToProfileVersion();
    return *settings_;
  }
  // Whether the loaded device was brought to its profile's software version and is to be stored
  // so (its files written back the new text to the host device).
  bool BroughtToProfileVersion() const { return broughtToProfile_; }
  TPolyDeviceLines& Lines() { return settings_->Lines; }
  TPolyDeviceLine* VelmLine() { return settings_->Lines.Count() ? settings_->Lines.Lines(0) : nullptr; }
  // The device's files of the profile's version (custom, auto), for the XML dialog.
  TPolycomFileCollection GenerateDeviceFiles();
  TPolycomFileCollection ConfigFiles;
  // Where the converter is looked for; empty: this plug-in's folder.
  static QString& ConverterFolder();

 protected:
  void ProfileProxyReplaced(TBasicProfileProxy* old) override;

 private:
  void MakeStores();
  QString MasterFileName() const;
  // Converts a block of the old format loaded under a profile of the new one: done on first use
  // (files, frame, save), never by a load that only checks the device.
  void BringCustomToProfileVersion();

  std::unique_ptr<TPolycomDeviceSettings> settings_;
  std::unique_ptr<TPolycomDeviceConfigXml20> xml20_;
  std::unique_ptr<TPolycomDeviceConfigXml33> xml33_;
  std::unique_ptr<TPolycomDeviceConfigKdb> kdb_;
  TdpMACAddress loadedMac_;
  QString staleMaster_;  // the master file of a former MAC, removed with the next upload
  bool pendingConversion_ = false;
  bool broughtToProfile_ = false;
};
