// The TarnBase profile frame (six tabs, adapted to the model through its flags, with the VLAN
// grid), the TarnBase device frame, the syslog and provisioning feature frames, and the frame
// classes of every model of the plug-in.
#pragma once

#include <QString>

#include <memory>

#include "DeskPhoneFrames.h"
#include "PhoneFormats.h"
#include "DPUtils.h"
#include "TarnRModels.h"
#include "TarnRPlugin.h"

class QComboBox;
class QGroupBox;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class TfrmVelmnetworkRedundancy;
namespace VelmGrid {
class TCustomVelmIPMask;
class TAttachableSpinEdit;
class TAttachableComboBox;
class TVelmDivider;
class TSelectionDrawGrid;
}  // namespace VelmGrid

class TTarnBaseProfileFrame;

// The syslog server of a TarnBase profile.
class TSyslogEndpointFeatureFrame : public TPluginFeatureFrame {
  Q_OBJECT
 public:
  explicit TSyslogEndpointFeatureFrame(QWidget* parent = nullptr);
  TTarnBaseProfileFrame* ProfileFrame() const;
  TTarnBaseProfileProxy* ProfileProxy() const;
  void InitControls() override;
  QLabel* stSyslog;
  VelmGrid::TCustomVelmIPAddress* velmipSyslog;
  QLabel* stSyslogPort;
  VelmGrid::TVelmSpinEdit* velmseSyslogPort;
};

// The provisioning protocols and server of the newer TarnR models.
class TNgTFTPFeatureFrame : public TPluginFeatureFrame {
  Q_OBJECT
 public:
  explicit TNgTFTPFeatureFrame(QWidget* parent = nullptr);
  TTarnBaseProfileFrame* ProfileFrame() const;
  void StartupControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  void rbAddrClick();

  bool* ServerUseHTTP = nullptr;
  bool* ServerUseTFTP = nullptr;
  VelmGrid::TVelmDivider* velmdNGUpdatesAndConfig;
  QLabel* stProtocol;
  QCheckBox* chbUseHTTP;
  QCheckBox* chbUseTFTP;
  QLabel* stAddress;
  QRadioButton* rbAddrVelmIP;
  QRadioButton* rbAddrFixed;
  QLineEdit* edAddrFixed;
  QRadioButton* rbAddrDHCP;
};

// The selection grid of the VLAN tab, reporting mouse releases and keys to the frame.
class TTarnVLANGrid;

class TTarnBaseProfileFrame : public TTarnProfileFrame {
  Q_OBJECT
 public:
  TTarnBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  ~TTarnBaseProfileFrame() override;
  TTarnBaseProfileProxy* ProfileProxy() const;
  TTarnFeatureFlags TarnFeatures() const { return FTarnFeatures; }
  bool HasFeature(TTarnFeatureFlag f) const { return HasTarnFlag(FTarnFeatures, f); }
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;

  // The VLAN grid's editing (also driven by the UI-test wrappers).
  int VLANColumnByHeader(const QString& header);
  int VLANRowByLabel(const QString& label);
  void AttachVLANEditor(int col, int row);
  void DetachVLANEditor();
  void SetSelectedPortMarks(QChar mark);
  void attseVLANChange();
  QString VLANCellText(int col, int row) const;
  void ArrangeVLANGrid();
  void ShowTab(QWidget* page, bool visible);

  QTabWidget* pcTarnRand5;
  QWidget* tsGeneral;
  QWidget* tsRegional;
  QWidget* tsAudio;
  QWidget* tsIP;
  QWidget* tsSIP;
  QWidget* tsVLAN;
  QVBoxLayout* GeneralTop;  // model frames put their dividers above "Miscellaneous"
  QVBoxLayout* AudioBottom;
  QVBoxLayout* IPProvisioning;
  // General
  TSyslogRegFeatureFrame* ftfSyslogReg;
  TLocOnPhoneFeatureFrame* ftfLocOnPhone;
  QCheckBox* chbDisableDND;
  QCheckBox* chbIntercom;
  QLineEdit* edDomain;
  QWidget* pnTarnRBeechRejectIM;
  QComboBox* cbIncomingIMAction;
  QLineEdit* edImageVersion;
  QLineEdit* edPassword;
  VelmGrid::TVelmSpinEdit* velmseLCDContrast;
  QLabel* stGreeting;
  QLineEdit* edGreeting;
  VelmGrid::TVelmSpinEdit* velmseEventDispTime;
  TfrmVelmnetworkRedundancy* Redundancy;
  // Regional
  QComboBox* cbTarnRBeechCountry;
  QComboBox* cbTimeFormat;
  QComboBox* cbDateFormat;
  QComboBox* cbLanguage;
  QComboBox* cbDateAndTime;
  QComboBox* cbNumberFormat;
  // Audio
  QCheckBox* chbDistinctRinging;
  QCheckBox* chbAcceptURL;
  QComboBox* cbKeyClick;
  QComboBox* cbHoldReminder;
  QComboBox* cbInternalRingTone;
  QLineEdit* edCustomIntRing;
  QComboBox* cbExternalRingTone;
  QLineEdit* edCustomExtRing;
  QComboBox* cbInternalCallAnswer;
  QComboBox* cbExternalCallAnswer;
  QComboBox* cbVelmIECallAnswer;
  QComboBox* cbCallDisconnect;
  QLineEdit* edSoundURL;
  QComboBox* cbTarnRBeechCodec;
  QComboBox* cbSecondCallTone;
  QLineEdit* edCustomSecondCall;
  QComboBox* cbTransfCallTone;
  QLineEdit* edCustomTransfCall;
  QWidget* pnAudio_StartupTones;
  QComboBox* cbStartupTone;
  QWidget* pnAudio_Encryptions;
  QComboBox* cbEncryption;
  // IP
  VelmGrid::TVelmDivider* velmdTarnR_LAN;
  QWidget* pnlLAN;
  QCheckBox* chbEnableDHCP;
  QWidget* pnlNetControls;
  VelmGrid::TCustomVelmIPMask* velmimSubnetMask;
  VelmGrid::TCustomVelmIPAddress* velmipGateway;
  VelmGrid::TCustomVelmIPAddress* velmipDNS;
  VelmGrid::TCustomVelmIPAddress* velmipSecondaryDNS;
  QLineEdit* edNTP;
  QWidget* pnlTFTP;
  QRadioButton* rbTarnRBeechFromDHCP_TFTPServer;
  QRadioButton* rbTarnRBeechFixedTFTPServer;
  QLineEdit* edTFTPServer;
  QWidget* pnlSTUN;
  VelmGrid::TCustomVelmIPAddress* velmipSTUN;
  VelmGrid::TVelmSpinEdit* velmseSTUNPort;
  TSyslogEndpointFeatureFrame* ftfSyslogEndpoint;
  VelmGrid::TVelmSpinEdit* velmseDSCP;
  // SIP
  QComboBox* cbRegExpires;
  QLineEdit* edFakeRegExpires;
  QComboBox* cbSubExpires;
  QLineEdit* edFakeSubExpires;
  QComboBox* cbProxySource;
  QLabel* stProxy;
  QLineEdit* edProxy;
  QLabel* stProxyPort;
  VelmGrid::TVelmSpinEdit* velmseProxyPort;
  QCheckBox* chbRegWithBcpProxy;
  QLabel* stBackupProxy;
  QLineEdit* edBackupProxy;
  QLabel* stBackupProxyPort;
  VelmGrid::TVelmSpinEdit* velmseBackupProxyPort;
  QLabel* stRegBcpProxy;
  QComboBox* cbBcpRegExpires;
  QComboBox* cbRegistarSource;
  QLabel* stRegistar;
  QLineEdit* edRegistar;
  QLabel* stRegistarPort;
  VelmGrid::TVelmSpinEdit* velmseRegistarPort;
  VelmGrid::TVelmSpinEdit* velmseRTPStartPort;
  VelmGrid::TVelmSpinEdit* velmseInviteRetrans;
  VelmGrid::TVelmSpinEdit* velmseNonInviteRetrans;
  QCheckBox* chbAcceptForeignInvites;
  QCheckBox* chbPageInterrupts;
  QCheckBox* chbUseDNSSrv;
  // VLAN
  QCheckBox* chbEnableVLANTarnR;
  QWidget* pnlVLAN;
  VelmGrid::TVelmSpinEdit* velmseCoS;
  VelmGrid::TSelectionDrawGrid* slgVLAN;
  VelmGrid::TAttachableSpinEdit* attseVLAN;
  VelmGrid::TAttachableComboBox* attcbCircuit;

 protected:
  void StartupControls() override;
  void ShutdownControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  // The model's flags; each model frame names its own.
  virtual TTarnFeatureFlags FrameFeatures() const = 0;
  virtual void FillLists();
  virtual void ArrangeForModel();
  virtual void LoadControls();
  virtual void ArrangeNetControls();
  void ShowSystemExpiries();
  void RefreshDateFormats();
  void EnableBackupProxy();
  void OnRedundancyChange();
  std::unique_ptr<TDateTimeFormats> FDateTimeFormats;

 private:
  void BuildGeneral();
  void BuildRegional();
  void BuildAudio();
  void BuildIP();
  void BuildSIP();
  void BuildVLAN();
  void Connect();
  void EnableCustomSounds();
  TTarnFeatureFlags FTarnFeatures = 0;
};

class TTarnBaseDeviceFrame : public TTarnDeviceFrame {
  Q_OBJECT
 public:
  TTarnBaseDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TTarnBaseDeviceProxy* DeviceProxy() const;
  QLabel* stLocation;
  QComboBox* cbLocation;
  QLabel* stGreeting;
  QLineEdit* edGreeting;

 protected:
  void StartupControls() override;
  void ShutdownControls() override;
  void InitControls() override;

 private:
  TDPLocationList FLocations;
};

// ---- model frames ----

class TTarnKGroveProfileFrame : public TTarnBaseProfileFrame {
  Q_OBJECT
 public:
  using TTarnBaseProfileFrame::TTarnBaseProfileFrame;
};
class TTarnKGroveDeviceFrame : public TTarnBaseDeviceFrame {
  Q_OBJECT
 public:
  using TTarnBaseDeviceFrame::TTarnBaseDeviceFrame;
};

#define TARNR_PROFILE_FRAME_BODY(BASE, PROXY)                                                             \
 public:                                                                                                 \
  using BASE::BASE;                                                                                      \
  PROXY* ProfileProxy() const { return TypedProfileProxy<PROXY>(TTarnBaseProfileFrame::ProfileProxy()); } \
                                                                                                         \
 protected:                                                                                              \
  const TProfileProxyClass* GetProfileProxyClass() const override { return &kTarnProfileClass<PROXY>; }

#define TARNR_DEVICE_FRAME_BODY(BASE, PROXY)                                                              \
 public:                                                                                                 \
  using BASE::BASE;                                                                                      \
                                                                                                         \
 protected:                                                                                              \
  const TDeviceProxyClass* GetDeviceProxyClass() const override { return &kTarnDeviceClass<PROXY>; }

class TTarnKAshProfileFrame : public TTarnKGroveProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnKGroveProfileFrame, TTarnKAshProfileProxy)
  TTarnFeatureFlags FrameFeatures() const override { return TarnFlag(isTarnKGroveLight); }
};
class TTarnKElmProfileFrame : public TTarnKGroveProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnKGroveProfileFrame, TTarnKElmProfileProxy)
  TTarnFeatureFlags FrameFeatures() const override { return TarnFlag(isTarnKGroveLight); }
};
class TTarnKPineProfileFrame : public TTarnKGroveProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnKGroveProfileFrame, TTarnKPineProfileProxy)
  TTarnFeatureFlags FrameFeatures() const override { return TarnFlag(isTarnKGroveLight) | TarnFlag(isTarnKYewAny); }
};
class TTarnKFirProfileFrame : public TTarnKGroveProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnKGroveProfileFrame, TTarnKFirProfileProxy)
  TTarnFeatureFlags FrameFeatures() const override { return TarnFlag(isTarnKGroveHeavy); }
};
class TTarnKYewProfileFrame : public TTarnKGroveProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnKGroveProfileFrame, TTarnKYewProfileProxy)
  TTarnFeatureFlags FrameFeatures() const override { return TarnFlag(isTarnKGroveHeavy) | TarnFlag(isTarnKYewAny); }
};
class TTarnKAshDeviceFrame : public TTarnKGroveDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnKGroveDeviceFrame, TTarnKAshDeviceProxy)
};
class TTarnKElmDeviceFrame : public TTarnKGroveDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnKGroveDeviceFrame, TTarnKElmDeviceProxy)
};
class TTarnKPineDeviceFrame : public TTarnKGroveDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnKGroveDeviceFrame, TTarnKPineDeviceProxy)
};
class TTarnKFirDeviceFrame : public TTarnKGroveDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnKGroveDeviceFrame, TTarnKFirDeviceProxy)
};
class TTarnKYewDeviceFrame : public TTarnKGroveDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnKGroveDeviceFrame, TTarnKYewDeviceProxy)
};

// The TarnR Beech does not show the syslog server; its newer siblings do.
class TTarnRBeechProfileFrame : public TTarnBaseProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnBaseProfileFrame, TTarnRBeechProfileProxy)
  TTarnFeatureFlags FrameFeatures() const override { return TarnFlag(isTarnRx); }
  void StartupControls() override;
};
class TTarnRBeechDeviceFrame : public TTarnBaseDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnBaseDeviceFrame, TTarnRBeechDeviceProxy)
};

class TTarnRBeechNgBaseProfileFrame : public TTarnRBeechProfileFrame {
  Q_OBJECT
 public:
  TTarnRBeechNgBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TTarnRBeechNgBaseProfileProxy* ProfileProxy() const {
    return TypedProfileProxy<TTarnRBeechNgBaseProfileProxy>(TTarnBaseProfileFrame::ProfileProxy());
  }
  TNgTFTPFeatureFrame* ftfNgTFTP;

 protected:
  void StartupControls() override;
  void InitControls() override;
  void DoneControls() override;
  void ArrangeNetControls() override;
};
class TTarnRBeechNgBaseDeviceFrame : public TTarnRBeechDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnRBeechDeviceFrame, TTarnRBeechNgBaseDeviceProxy)
};
class TTarnRCedarProfileFrame : public TTarnRBeechNgBaseProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnRBeechNgBaseProfileFrame, TTarnRCedarProfileProxy)
};
class TTarnRCedarDeviceFrame : public TTarnRBeechNgBaseDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnRBeechNgBaseDeviceFrame, TTarnRCedarDeviceProxy)
};
class TTarnRHazelProfileFrame : public TTarnRBeechNgBaseProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnRBeechNgBaseProfileFrame, TTarnRHazelProfileProxy)
};
class TTarnRHazelDeviceFrame : public TTarnRBeechNgBaseDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnRBeechNgBaseDeviceFrame, TTarnRHazelDeviceProxy)
};

// ---- Wisp Willow ----

class TWispWillowProfileFrame : public TTarnBaseProfileFrame {
  Q_OBJECT
 public:
  TWispWillowProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TWispWillowProfileProxy* ProfileProxy() const {
    return TypedProfileProxy<TWispWillowProfileProxy>(TTarnBaseProfileFrame::ProfileProxy());
  }
  QComboBox* cbWispWillow_RightSoftBtn;
  QCheckBox* chbWispWillow_PowerSaveMode;
  QComboBox* cbWispWillow_RingVibeMode;
  QComboBox* cbWispWillow_InstantMsgTone;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override { return &kTarnProfileClass<TWispWillowProfileProxy>; }
  TTarnFeatureFlags FrameFeatures() const override { return TarnFlag(isWispWillow); }
  void FillLists() override;
  void LoadControls() override;
};
class TWispWillowDeviceFrame : public TTarnBaseDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnBaseDeviceFrame, TWispWillowDeviceProxy)
};

// The frame classes of a model's module, by device type; null for a type without frames here.
const TPluginFrameClass* TarnRProfileFrameClass(const QByteArray& deviceType);
const TPluginFrameClass* TarnRDeviceFrameClass(const QByteArray& deviceType);

// The gateway models' frame classes (TarnRMapleFrames.cpp).
const TPluginFrameClass* TarnRMapleProfileFrameClass(const QByteArray& deviceType);
const TPluginFrameClass* TarnRMapleDeviceFrameClass(const QByteArray& deviceType);

// The UI-test wrappers of the frames: registered when the plug-in loads, removed when it unloads.
void RegisterTarnRWrappers();
void UnregisterTarnRWrappers();
