// The generic SIP profile frame (the device's SIP capabilities, set by hand) and device frame
// (location, contact for devices that do not register, SIP proxy password).
#pragma once

#include "DPUtils.h"
#include "DeskPhoneFrames.h"
#include "GenericProxies.h"

// Edits a TGenericProfileProxy. GetProfileProxyClass returns the same class record that
// TGenericPluginModule passes to its base, so the frame and the module agree on the proxy type.
class TGenericProfileFrame : public TPluginProfileFrame {
  Q_OBJECT
 public:
  TGenericProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TGenericProfileProxy* ProfileProxy() const;

  // While the profile's SendsSIPRegister is off, TGenericDeviceProxy::CheckErrors reports an error
  // for a device whose contact is empty.
  QCheckBox* cbSendsSIPRegister;
  QCheckBox* cbEarlyMedia;
  QCheckBox* cbAssertedIdentity;
  QCheckBox* cbSIPUpdate;
  VelmGrid::TVelmSpinEdit* seNumberOfLines;
  // Auto-answer is not a plain field of the profile: it is kept as the POT_AutoAnswerType option,
  // with a TGenericAutoAnswer value from 0 to 3.
  QComboBox* cbAutoAnswer;
  QCheckBox* cbCodecG711_U;
  QCheckBox* cbCodecG711_A;
  QCheckBox* cbCodecG729_A;
  QCheckBox* cbCodecG729_AB;
  QCheckBox* cbUnsolicitedMWI;
  QCheckBox* cbSupportsIM;
  TSyslogRegFeatureFrame* ftfSyslogReg;
  TLocOnPhoneFeatureFrame* ftfLocOnPhone;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override { return GenericProfileProxyClass(); }
  void StartupControls() override;
  void InitControls() override;
  void seNumberOfLinesChange();
  void chbGenericCodecClick();
  void cbAutoAnswerChange();

 private:
  // Takes the field by reference, so one helper can serve whichever boolean capability the caller
  // passes.
  void StoreFlag(bool& field, bool value);
};

class TGenericDeviceFrame : public TProfiledDeviceFrame {
  Q_OBJECT
 public:
  TGenericDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TGenericDeviceProxy* DeviceProxy() const;

  QLabel* stLocation;
  QComboBox* cbLocation;
  QLabel* stContact;
  QLineEdit* edContact;
  QLabel* stProxyPassword;
  QLineEdit* edProxyPassword;

 protected:
  void StartupControls() override;
  void ShutdownControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  const TDeviceProxyClass* GetDeviceProxyClass() const override { return GenericDeviceProxyClass(); }
  void cbLocationChange();
  void edContactChange();
  void edProxyPasswordChange();

 private:
  // Held by value, so the list lives until the frame is destroyed.
  TDPLocationList FLocations;
};

void RegisterGenericWrappers();
void UnregisterGenericWrappers();
