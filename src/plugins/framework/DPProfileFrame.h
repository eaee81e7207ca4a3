// The profile frame: shows one host profile through a profile proxy of the family's class.
#pragma once

#include "DPFrame.h"
#include "DevicePluginModule.h"

class TPluginProfileFrame : public TPluginFrame, public IPluginProfileFrame {
  Q_OBJECT
 public:
  TPluginProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  ~TPluginProfileFrame() override;

  IPluginFrame* FrameIntf() override { return static_cast<IPluginProfileFrame*>(this); }
  IDeviceProfile* Profile() const { return FProfile; }
  // The proxy as the common profile class; an assertion failure when it is of another class.
  TProfileProxy* ProfileProxy() const;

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
  // IPluginProfileFrame
  bool ShowProfile(IDeviceProfile* profile, TPluginFrameFlags flags) override;
  void HideProfile() override;

 protected:
  // The family's profile proxy class; none in the base.
  virtual const TProfileProxyClass* GetProfileProxyClass() const { return nullptr; }
  void CreatePluginObjectProxy(std::unique_ptr<TPluginObjectProxy>& proxy) override;

 private:
  IDeviceProfile* FProfile = nullptr;
};
