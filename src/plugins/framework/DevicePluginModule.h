// One module per phone model: every host operation makes a short-lived proxy of the model's
// proxy classes, lets it load, check or update the data, writes changes back and frees it.
#pragma once

#include <QString>

#include <memory>

#include "PluginObjectProxies.h"
#include "plugins/sdk/DevicePluginSDK.h"

// A model's place in the host's tree of device types.
struct TPedHierInfo {
  QString Pedigree;  // group names from the root, "/" between them
  QString DevType;
  std::int32_t SortOrder = 0;
};
TPedHierInfo PHI(const QString& path, const QString& devType, std::int32_t order);

// The proxy classes a model names (in a windowed build, through its frame classes).
struct TProfileProxyClass {
  TdpNameString (*GetDeviceType)();
  std::unique_ptr<TBasicProfileProxy> (*Create)(IDeviceProfile*, IDevicePluginServant*);
};
struct TDeviceProxyClass {
  // Profiled classes take the profile proxy (owning it when told); others get none.
  bool Profiled;
  std::unique_ptr<TBasicDeviceProxy> (*Create)(IDevice*, IDevicePluginServant*, TBasicProfileProxy*, bool owns);
};

// A model's frame classes: each makes a frame with no owner over the container and module.
class TPluginFrame;
struct TPluginFrameClass {
  TPluginFrame* (*Create)(IPluginFrameContainer* container, IDevicePluginModule* module);
};

class TDevicePluginModule : public IDevicePluginModule {
 public:
  TDevicePluginModule(IDevicePlugin* plugin, const TProfileProxyClass* profileClass,
                      const TDeviceProxyClass* deviceClass);
  virtual ~TDevicePluginModule();
  TDevicePluginModule(const TDevicePluginModule&) = delete;
  TDevicePluginModule& operator=(const TDevicePluginModule&) = delete;

  const TdpNameString& DeviceType() const { return deviceType_; }
  const TPedHierInfo& PedigreeInfo() const { return pedigree_; }
  void SetPedigreeInfo(const TPedHierInfo& p) { pedigree_ = p; }
  const TProfileProxyClass* ProfileClass() const { return profileClass_; }
  const TDeviceProxyClass* DeviceClass() const { return deviceClass_; }

  std::unique_ptr<TBasicProfileProxy> CreateProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant);
  std::unique_ptr<TBasicDeviceProxy> CreateDeviceProxy(IDevice* device, std::unique_ptr<TBasicProfileProxy> profileProxy,
                                                       IDevicePluginServant* servant);
  // Over a prepared profile proxy, which the device proxy does not own.
  std::unique_ptr<TBasicDeviceProxy> CreateDeviceProxyOver(IDevice* device, TBasicProfileProxy* prepared,
                                                           IDevicePluginServant* servant);

  // IInterface, IBaseInterface
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void FreeStr(PAnsiString* s) override;
  void FreeStr(PUnicodeString* s) override;
  // IDevicePluginModule
  QObject* CreateDeviceFrame(IPluginFrameContainer* container) override;
  QObject* CreateProfileFrame(IPluginFrameContainer* container) override;
  void FreeFrame(QObject** frame) override;
  TConflictLevel ValidateProfile(IDeviceProfile* profile, IDevicePluginServant* servant, PAnsiString* message) override;
  bool UpdateVelmConfigInProfile(IDeviceProfile* profile, IDevicePluginServant* servant,
                                 const TVelmConfigChangeList* changes) override;
  bool IsConfigParameterInUse(IDeviceProfile* profile, IDevicePluginServant* servant, TVelmConfigParameter parameter,
                              const char* value, std::uint32_t data) override;
  bool UpdateDefaultProfile(IDeviceProfile* profile, IDevicePluginServant* servant) override;
  bool SetScreenName(IDevice* device, IDeviceProfile* profile, IDevicePluginServant* servant,
                     const char16_t* name) override;
  TConflictLevel ValidateDevice(IDevice* device, IDeviceProfile* profile, IDevicePluginServant* servant,
                                PAnsiString* message) override;
  TConflictLevel ValidateDevice(IDevice* device, TProfileHandle profile, IDevicePluginServant* servant,
                                PAnsiString* message) override;
  TProfileHandle ValidateDevice_PrepareProfile(IDeviceProfile* profile, IDevicePluginServant* servant) override;
  void ValidateDevice_FreePreparedProfile(TProfileHandle handle) override;
  void UpdateProfileConfigFiles(IDeviceProfile* profile, IDevicePluginServant* servant, TConfigFileArray* files) override;
  void UpdateDeviceConfigFiles(IDevice* device, IDeviceProfile* profile, IDevicePluginServant* servant,
                               TConfigFileArray* files) override;
  void GetProfileConfigFileNames(IDeviceProfile* profile, IDevicePluginServant* servant, TFileNamesArray* names) override;
  void GetDeviceConfigFileNames(IDevice* device, IDeviceProfile* profile, IDevicePluginServant* servant,
                                TFileNamesArray* names) override;
  TdpNameString getDeviceType() override { return deviceType_; }
  bool getFeature(std::uint32_t index) override;
  PAnsiString getPedigree() override;
  std::int32_t getPedigreeOrder() override { return pedigree_.SortOrder; }
  IDevicePlugin* getPlugin() override { return plugin_; }

 protected:
  virtual bool Feature(std::uint32_t) { return false; }
  // The model's frame classes; none in the base (no frames: CreateDeviceFrame answers null).
  virtual const TPluginFrameClass* GetDeviceFormClass() const { return nullptr; }
  virtual const TPluginFrameClass* GetProfileFormClass() const { return nullptr; }

 private:
  TConflictLevel ValidateGetResults(TPluginObjectProxy& proxy, PAnsiString* message);

  TdpNameString deviceType_;
  TPedHierInfo pedigree_;
  IDevicePlugin* plugin_;
  const TProfileProxyClass* profileClass_;
  const TDeviceProxyClass* deviceClass_;
};
