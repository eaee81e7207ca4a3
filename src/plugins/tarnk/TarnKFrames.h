// The TarnK profile frame (general, SIP, IP and VLAN settings) and device frame, and the UI-test
// wrappers of both.
#pragma once

#include "DeskPhoneFrames.h"
#include "DevicePluginModule.h"
#include "TarnKProxies.h"

class QComboBox;
class QRadioButton;
namespace VelmGrid {
class TCustomVelmIPMask;
}

class TTarnKProfileFrame : public TTarnProfileFrame {
  Q_OBJECT
 public:
  TTarnKProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TTarnKProfileProxy* ProfileProxy() const;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  // The interdigit timeout as stored: to the nearest ten, halves to the even ten.
  static int RoundInterdigit(int milliseconds);

  QTabWidget* pcSettings;
  QWidget* tshGeneral;
  QWidget* tshSIP;
  QWidget* tshIP;
  QWidget* tshVLAN;
  QLineEdit* edTarnKSWVersion;
  QComboBox* cbTarnKCountry;
  QComboBox* cbTarnKTimeZone;
  QCheckBox* chbTarnKDaylightAdjust;
  QCheckBox* chbTarnKAllowG729;
  QCheckBox* chbTarnKG729SilentSuppr;
  VelmGrid::TVelmSpinEdit* velmseTarnKRingTone;
  QCheckBox* chbTarnKEnablePaging;
  VelmGrid::TVelmSpinEdit* velmseInterdigitTimeout;
  TSyslogRegFeatureFrame* ftfSyslogReg;
  TLocOnPhoneFeatureFrame* ftfLocOnPhone;
  QComboBox* cbTarnKProxySource;
  QLabel* stTarnKProxyAddress;
  QLineEdit* edTarnKProxyAddress;
  QLabel* stTarnKProxyPort;
  VelmGrid::TVelmSpinEdit* velmseTarnKProxyPort;
  QComboBox* cbTarnKTransportProtocol;
  VelmGrid::TVelmSpinEdit* velmseTarnKReceivePort;
  QCheckBox* chbTarnKRegWithBcpProxy;
  QLabel* stTarnKBcpProxy;
  QLineEdit* edTarnKBcpProxy;
  QLabel* stTarnKBcpProxyPort;
  VelmGrid::TVelmSpinEdit* velmseTarnKBcpProxyPort;
  VelmGrid::TVelmSpinEdit* velmseTarnKInviteRetrans;
  VelmGrid::TVelmSpinEdit* velmseTarnKNonInviteRetrans;
  QCheckBox* chbTarnKEnableDHCP;
  QWidget* pnlNetTarnKControls;
  VelmGrid::TCustomVelmIPMask* velmimTarnKSubnetMask;
  VelmGrid::TCustomVelmIPAddress* velmipTarnKGateway;
  VelmGrid::TCustomVelmIPAddress* velmipTarnKDNS;
  QLineEdit* edTarnKDomain;
  VelmGrid::TCustomVelmIPAddress* velmipTarnKNTP;
  QWidget* pnlNetTarnKTFTP;
  QRadioButton* rbTarnKFromDHCP_TFTPServer;
  QRadioButton* rbTarnKFixedTFTPServer;
  VelmGrid::TCustomVelmIPAddress* velmipTarnKTFTPServer;
  VelmGrid::TVelmSpinEdit* velmseTarnKCal_Sig_DSCP;
  VelmGrid::TVelmSpinEdit* velmseTarnKRTP_DSCP;
  QCheckBox* chbTarnKEnableVLAN;
  QWidget* pnlTarnKVLAN;
  VelmGrid::TVelmSpinEdit* velmseTarnKVLANTag;
  VelmGrid::TVelmSpinEdit* velmseTarnKCallSigVLANTag;
  VelmGrid::TVelmSpinEdit* velmseTarnKRTPVLANTag;
  VelmGrid::TVelmSpinEdit* velmseTarnKPriorityTag;
  VelmGrid::TVelmSpinEdit* velmseTarnKCallSigPriorityTag;
  VelmGrid::TVelmSpinEdit* velmseTarnKRTPPriorityTag;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override;
  void StartupControls() override;
  void InitControls() override;
  void EnDisableControls() override;

 private:
  void EnableNet();
  void TftpClick();
};

class TTarnKDeviceFrame : public TTarnDeviceFrame {
  Q_OBJECT
 public:
  using TTarnDeviceFrame::TTarnDeviceFrame;
  TTarnKDeviceProxy* DeviceProxy() const;

 protected:
  const TDeviceProxyClass* GetDeviceProxyClass() const override;
};

const TPluginFrameClass* TarnKProfileFrameClass();
const TPluginFrameClass* TarnKDeviceFrameClass();

void RegisterTarnKWrappers();
void UnregisterTarnKWrappers();
