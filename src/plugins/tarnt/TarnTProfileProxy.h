// The TarnT profile proxy: the profile's configuration text held in a configuration-library
// handle, mapped to the settings records, new profiles made from the model's default text.
#pragma once

#include <functional>
#include <memory>

#include "PluginObjectProxies.h"
#include "TarnTKeySettings.h"
#include "TarnTTypes.h"
#include "plugins/sdk/DLLStr.h"

class TTarnTBaseProfileProxy;
using TTarnTProxyEvent = std::function<void(TTarnTBaseProfileProxy*)>;

// The checks of a TarnT profile, in the order the proxy runs them; every finding is an error.
class TTarnTBaseProfileProxyHelper : public TProxyHelper {
 public:
  using TProxyHelper::TProxyHelper;
  // True when the model's lines take the profile's lines (plus one in insert mode); otherwise
  // an error, raised as EAastra in insert mode.
  bool ValidateRNSCount(bool insertMode);
  void CheckGeneral();
  void CheckRegNumbers();
  void CheckIPAndProv();
  void CheckAudioAndRTP() {}
  void CheckVLAN();
  void CheckFailover();

 private:
  TTarnTBaseProfileProxy& Profile() const;
};

class TTarnTBaseProfileProxy : public TProfileProxy {
 public:
  TTarnTBaseProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant);
  ~TTarnTBaseProfileProxy() override;

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  bool VelmConfigUpdated(IDevicePluginServant* servant, const TVelmConfigChangeList* changes) override;
  bool IsConfigParamterInUse(IDevicePluginServant* servant, TVelmConfigParameter parameter, const QByteArray& value,
                             std::uint32_t data) override;
  bool UpdateDefaultProfile() override;
  bool getGetsStaticIP() override { return !IPAndProvSettings.EnableDHCP; }
  bool getIsDHCPServer() override { return false; }
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TTarnTBaseProfileProxyHelper>; }
  TTarnTBaseProfileProxyHelper* Helper() const {
    return TypedProxyHelper<TTarnTBaseProfileProxyHelper>(TBasicProfileProxy::Helper());
  }

  virtual void SaveSIPSettings();
  virtual void SaveIntercomSettings();
  virtual void SaveIPAndProvSettings();
  virtual void SaveAudioAndRTPSettings();
  virtual void SaveRegionalSettings();
  virtual void SaveVLANSettings();
  virtual void SaveGeneralSettings();
  virtual bool IsSupportedModel(TAastraModels m) { return m == GetModel(); }
  virtual TAastraModels GetModel() = 0;
  virtual bool CanConfigureRedundancy();

  // Text access on the handle; a value read empty gives the default.
  QString GetValue(const QString& key, const QString& def = QString()) const;
  int GetInt(const QString& key, int def) const;
  void SetValue(const QString& key, const QString& value);
  void DeleteValue(const QString& key);
  bool ValueExists(const QString& key) const;

  void GetConfigFromDLL();
  void SetConfigToDLL();
  void GetConfigBodyFromDLL();
  // Applies the text (CR LF line ends) to the handle; false (and the conflict shown) when it is
  // not valid configuration text.
  bool SetConfigBodyToDLL(const QString& text);
  bool SetConfigBodyToDLL() { return SetConfigBodyToDLL(body_); }

  void SetConflict(TConflictLevel level, TConflictKind kind, const QString& message);
  void SetContainer(IPluginFrameContainer* c);
  IPluginFrameContainer* Container() const { return container_; }
  void SetModel(TAastraModels m);
  TAastraModels Model() const { return model_; }
  QString GetModelName(TAastraModels m) const { return QString::fromLatin1(kAastraModels[m].Name); }
  QString GetModelId(TAastraModels m) const { return QString::fromLatin1(kAastraModels[m].Id); }
  const TAastraModelInfo& GetCurrentModelInfo() const { return kAastraModels[model_]; }

  int DynNumberOfLines() const { return GetCurrentModelInfo().Lines; }
  void UpdateNumberOfLines();
  int GetRegNumberCount() const { return SIPSettings.RegistrationNumbers.Count(); }
  int GetHomeRegNumber() const;
  bool IsProvisionigAddressVelm(int lineIndex) const;
  bool IsKeysSupported() const;
  void SyncRedundancyConfig();
  QString GetProvisioingUrl() const;
  // The helper's line-count check.
  bool ValidateRNSCount(bool insertMode) { return Helper()->ValidateRNSCount(insertMode); }

  const QString& Body() const { return body_; }
  void SetBody(const QString& b) { body_ = b; }
  bool SaveAsText() const { return saveAsText_; }
  void SetSaveAsText(bool v) { saveAsText_ = v; }
  // False while the stored or typed text is not valid configuration text.
  bool BodyValid() const { return bodyValid_; }
  const QString& ConflictMessage() const { return conflictMessage_; }
  std::uint32_t Handle() const { return id_; }
  int OldRegNumberCount() const { return oldRegNumberCount_; }
  TTarnTKeySettings& TarnTKeySettings() { return *keySettings_; }

  TTarnTProxyEvent OnUpdateNumberOfLines, OnBeforeCheck, OnModelChanged;

  TGeneralSettings GeneralSettings;
  TRegionalSettings RegionalSettings;
  TSIPSettings SIPSettings;
  TIPAndProvSettings IPAndProvSettings;
  TAudioAndRTPSettings AudioAndRTPSettings;
  TVLANSettings VLANSettings;

 protected:
  // The default configuration text of the device type (empty when the model has none).
  virtual QString DefaultText() const;

 private:
  void ReadGeneral();
  void ReadRegional();
  void ReadSIP();
  void ReadIPAndProv();
  void ReadAudioAndRTP();
  void ReadVLAN();
  void RefreshKeyList();

  IPluginFrameContainer* container_ = nullptr;
  std::uint32_t id_;
  QString body_;
  bool saveAsText_ = false;
  bool bodyValid_ = true;
  TConflictLevel oldConflictLevel_ = clvNone;
  QString conflictMessage_;
  int oldRegNumberCount_ = 0;
  TAastraModels model_ = am9112i;
  std::unique_ptr<TTarnTKeySettings> keySettings_;
};

// The administrator password new profiles start with (the plug-in setting
// "DP_TarnT/DefaultAdminPassword").
QString TarnTDefaultAdminPassword();
// The default configuration text of a device type, blanks removed from its name; empty when none.
QString TarnTDefaultProfileText(const QString& deviceType);
