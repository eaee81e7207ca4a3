// The Cisco 7960 profile frame (a free configuration text and the two common options) and device
// frame (the SIP device frame without the LAN address, with a phone label).
#pragma once

#include "Cisco7960Proxies.h"
#include "DeskPhoneFrames.h"

class QPlainTextEdit;

class TCisco7960ProfileFrame : public TPluginProfileFrame {
  Q_OBJECT
 public:
  TCisco7960ProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TCisco7960ProfileProxy* ProfileProxy() const;

  QLabel* stConfiguration;
  QPlainTextEdit* mCisco7960Config;
  TSyslogRegFeatureFrame* ftfSyslogReg;
  TLocOnPhoneFeatureFrame* ftfLocOnPhone;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override { return Cisco7960ProfileProxyClass(); }
  void InitControls() override;
  void mCisco7960ConfigChange();
};

class TCisco7960DeviceFrame : public TSIPDeviceFrame {
  Q_OBJECT
 public:
  TCisco7960DeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TCisco7960DeviceProxy* DeviceProxy() const;

  QLabel* stPhoneLabel;
  QLineEdit* edPhoneLabel;

 protected:
  void StartupControls() override;
  void InitControls() override;
  const TDeviceProxyClass* GetDeviceProxyClass() const override { return Cisco7960DeviceProxyClass(); }
  void edPhoneLabelChange();
};

void RegisterCisco7960Wrappers();
void UnregisterCisco7960Wrappers();
