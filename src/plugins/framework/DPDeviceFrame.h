// The device frame: shows one host device through a device proxy of the family's class, which
// owns a proxy of the device's profile taken from the host's profile list.
#pragma once

#include "DPFrame.h"
#include "DevicePluginModule.h"

class TPluginDeviceFrame : public TPluginFrame, public IPluginDeviceFrame {
  Q_OBJECT
 public:
  TPluginDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  ~TPluginDeviceFrame() override;

  IPluginFrame* FrameIntf() override { return static_cast<IPluginDeviceFrame*>(this); }
  IDevice* Device() const { return FDevice; }
  // The profiles the device may use (the host's list; valid while the device is shown).
  IDeviceProfileList* ProfilesList() const { return FProfilesList; }
  // The proxy as the common device class; an assertion failure when it is of another class.
  TDeviceProxy* DeviceProxy() const;
  // Gives the device proxy the profile of its ProfileID from the list (none when the list
  // lacks it), initialised with its fixed values. Called again when the administrator picks
  // another profile.
  void UpdateCurrentProfile();

  // IInterface, IBaseInterface (no reference counting)
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void FreeStr(PAnsiString* s) override;
  void FreeStr(PUnicodeString* s) override;
  // IPluginFrame
  bool FlushChanges(bool force) override { return TPluginFrame::FlushChanges(force); }
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  bool getDisplaying() override { return Displaying(); }
  IDevicePluginModule* getModule() override { return Module(); }
  // IPluginDeviceFrame
  bool ShowDevice(IDevice* device, IDeviceProfileList* profiles, TPluginFrameFlags flags) override;
  void HideDevice() override;

 protected:
  // The family's device proxy class; none in the base.
  virtual const TDeviceProxyClass* GetDeviceProxyClass() const { return nullptr; }
  // The class of the device's profile proxy; the module's profile class by default.
  virtual const TProfileProxyClass* GetDeviceProfileProxyClass() const;
  void CreatePluginObjectProxy(std::unique_ptr<TPluginObjectProxy>& proxy) override;

 private:
  std::unique_ptr<TBasicProfileProxy> MakeProfileProxy(IDeviceProfile* profile);

  IDevice* FDevice = nullptr;
  IDeviceProfileList* FProfilesList = nullptr;
};
