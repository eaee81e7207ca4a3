// The TarnM family's profile and device frames, and the frame classes of each model.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "DPDeviceFrame.h"
#include "DPProfileFrame.h"
#include "DPUtils.h"
#include "TarnMProxies.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TRegLinesFrame;
class TTarnMKeyProvisioningFrm;
class QTabBar;
class QTabWidget;
class TProvisioningFrame;
class TVoiceCodecsSettingsFrame;
class TfrmVelmnetworkRedundancy;
namespace VelmGrid {
class TCustomVelmIPAddress;
class TVelmSpinEdit;
}

// The two views of the Advanced tab.
enum TTarnMConfigKind : int { ckAuto = 0, ckManual = 1 };
QString TarnMConfigKindName(TTarnMConfigKind k);
// The generated text with every password value replaced by asterisks.
QString MaskConfigPasswords(const QString& text);

class TTarnMBaseProfileFrame : public TPluginProfileFrame {
  Q_OBJECT
 public:
  TTarnMBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);

  TTarnMProfileProxy* GetProfileProxy() const;
  TTarnMProfileSettings* Settings() const;
  // Read-only for the default profile or an administrator who may not modify devices.
  bool FrameReadOnly() const;
  // Regenerates the Advanced tab's text.
  void UpdateAdvancedTab();
  // The firmware files of the system's area for the protocol (fetched once unless forced),
  // sorted, those of the model's prefix offered in the file combo.
  void UpdateROMFiles(bool force);
  const QStringList& VelmFiles() const { return FVelmFiles; }
  // A date format as today's date shows it.
  static QString DateFormatSample(int format, const QDate& date);

  QTabWidget* pcTabs;
  // General
  VelmGrid::TVelmSpinEdit* velmseBLF;
  QLineEdit* edLocalUserPass;
  QLineEdit* edLocalAdminPass;
  QComboBox* cbMuteIntercom;
  QComboBox* cbAutoIntercom;
  QComboBox* cbMissedCallInd;
  QComboBox* cbDisableDND;
  QComboBox* cbSendSyslog;
  QComboBox* cbBacklight;
  // Firmware
  QComboBox* cbROMProtocol;
  QRadioButton* rbROMVelm;
  QRadioButton* rbROMCustom;
  QComboBox* cbROMVelmIP;
  QComboBox* cbROMFile;
  QPushButton* btnROMRefresh;
  QLabel* lblROMPrefix;
  QLineEdit* edROMCustomUrl;
  // Regional
  QComboBox* cbLanguage;
  QComboBox* cbDialTone;
  QComboBox* cbTimeFormat;
  QComboBox* cbTimeZone;
  QComboBox* cbDateFormat;
  // SIP
  TRegLinesFrame* RegLinesFrame;
  // IP and provisioning
  QLineEdit* edNTP;
  VelmGrid::TCustomVelmIPAddress* velmipPrDNS;
  VelmGrid::TCustomVelmIPAddress* velmipSecDNS;
  QCheckBox* chbDHCP;
  VelmGrid::TCustomVelmIPAddress* velmipDefGateway;
  VelmGrid::TCustomVelmIPAddress* velmipSubnetMask;
  TProvisioningFrame* ProvisioningFrame;
  QLabel* lblURLPreview;
  QLineEdit* edURLPreview;
  // Audio and RTP
  QComboBox* cbRTPDSCP;
  QComboBox* cbSIPDSCP;
  QComboBox* cbDTMF;
  QComboBox* cbEarlyMedia;
  QComboBox* cbPagingInterrupt;
  QComboBox* cbCallWaitingTone;
  QComboBox* cbIntRing;
  QComboBox* cbExtRing;
  TVoiceCodecsSettingsFrame* CodecsFrame;
  // VLAN
  QCheckBox* chbVLAN_LAN;
  VelmGrid::TVelmSpinEdit* velmseVLANId_LAN;
  QComboBox* cbCoS_LAN;
  QCheckBox* chbVLAN_PC;
  VelmGrid::TVelmSpinEdit* velmseVLANId_PC;
  QComboBox* cbCoS_PC;
  QCheckBox* chbLLDP;
  VelmGrid::TVelmSpinEdit* velmseLLDPInterval;
  // Keys
  TTarnMKeyProvisioningFrm* KeysFrame;
  // Advanced
  QComboBox* cbConfigKind;
  QCheckBox* chbShowPasswords;
  QPlainTextEdit* memoConfig;
  // Network group failover
  TfrmVelmnetworkRedundancy* RedundancyFrame;

 protected:
  void StartupControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  void DoneControls() override;
  TFrameHelperClass GetFrameHelperClass() const override;
  virtual void UpdateAudioAndRTPTab();

 private:
  void Changed(QObject* sender);
  // The key frame's edits: the key alert box and the keys, validated.
  void OnKeyTabChanged();
  // Stores the text of an open cell of the line, key or codec grids.
  void CloseGridEditors();
  void UpdateURLPreview();
  void UpdateGeneralTab();
  void UpdateRegionalTab();
  void FillBacklight();
  void FirmwareChanged(QObject* sender);
  bool FFilling = false;
  QStringList FVelmFiles;
  bool FVelmFilesFetched = false;
  int FVelmFilesProtocol = -1;
};

class TTarnMBaseDeviceFrame : public TPluginDeviceFrame {
  Q_OBJECT
 public:
  TTarnMBaseDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);

  TTarnMDeviceProxy* GetDeviceProxy() const;
  bool FrameReadOnly() const;
  int CurrentLine() const;

  QComboBox* cbProfile;
  QComboBox* cbLocation;
  VelmGrid::TCustomVelmIPAddress* velmipLAN;
  QLineEdit* edMAC;
  QTabBar* tcLines;
  QLineEdit* edDeviceID;
  QCheckBox* chbUseMAC;
  QLineEdit* edScreenName;
  QLineEdit* edUserName;
  QLineEdit* edPassword;
  QCheckBox* chbAutoFill;
  QPushButton* btnKeyProvisioning;
  QPushButton* btnAdvanced;
  // Opens the key dialog over the profile's keys; true when its OK took the keys.
  bool EditKeys();
  // Opens the advanced-settings dialog; true when its OK took the custom text.
  bool EditAdvanced();

 protected:
  void StartupControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  TFrameHelperClass GetFrameHelperClass() const override;

 private:
  void UpdateLineControls();
  void MacChanged();
  void DeviceIdChanged();
  void LineFieldChanged(QObject* sender);
  void ProfileChanged();
  TLine* Line(int index) const;
  QString FPrevMacValue;
  TDPLocationList FLocations;
};

// "<random>": six digits drawn uniformly from the system's cryptographic source.
QString TarnMGeneratedPassword();

// The frame classes of a model (null for a model out of range).
const TPluginFrameClass* TarnMProfileFrameClass(TTarnMModel model);
const TPluginFrameClass* TarnMDeviceFrameClass(TTarnMModel model);

// The TarnM Alder's and the TarnR Magnolia's frames are classes of their own, each driven by UI
// tests through its own wrapper; the other models' frames answer to the family's wrappers.
class TTarnMAlderProfileFrame : public TTarnMBaseProfileFrame {
  Q_OBJECT
 public:
  using TTarnMBaseProfileFrame::TTarnMBaseProfileFrame;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override;
};

class TTarnMAlderDeviceFrame : public TTarnMBaseDeviceFrame {
  Q_OBJECT
 public:
  using TTarnMBaseDeviceFrame::TTarnMBaseDeviceFrame;

 protected:
  const TDeviceProxyClass* GetDeviceProxyClass() const override;
  const TProfileProxyClass* GetDeviceProfileProxyClass() const override;
};

class TTarnRMagnoliaProfileFrame : public TTarnMBaseProfileFrame {
  Q_OBJECT
 public:
  using TTarnMBaseProfileFrame::TTarnMBaseProfileFrame;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override;
  void StartupControls() override;
  void UpdateAudioAndRTPTab() override;
};

class TTarnRMagnoliaDeviceFrame : public TTarnMBaseDeviceFrame {
  Q_OBJECT
 public:
  using TTarnMBaseDeviceFrame::TTarnMBaseDeviceFrame;

 protected:
  const TDeviceProxyClass* GetDeviceProxyClass() const override;
  const TProfileProxyClass* GetDeviceProfileProxyClass() const override;
};

// The module of one model: the family's module naming the model's frame classes.
template <TTarnMModel M>
class TTarnMModelPluginModule : public TTarnMBasePluginModule {
 public:
  explicit TTarnMModelPluginModule(IDevicePlugin* plugin) : TTarnMBasePluginModule(plugin, M) {}

 protected:
  const TPluginFrameClass* GetDeviceFormClass() const override { return TarnMDeviceFrameClass(M); }
  const TPluginFrameClass* GetProfileFormClass() const override { return TarnMProfileFrameClass(M); }
};
using TTarnMAlderPluginModule = TTarnMModelPluginModule<tmAlder>;
using TTarnMBirchPluginModule = TTarnMModelPluginModule<tmBirch>;
using TTarnMAspenPluginModule = TTarnMModelPluginModule<tmAspen>;
using TTarnMCherryPluginModule = TTarnMModelPluginModule<tmCherry>;
using TTarnMDogwoodPluginModule = TTarnMModelPluginModule<tmDogwood>;
using TTarnRLindenPluginModule = TTarnMModelPluginModule<trLinden>;
using TTarnROlivePluginModule = TTarnMModelPluginModule<trOlive>;
using TTarnRPoplarPluginModule = TTarnMModelPluginModule<trPoplar>;
using TTarnRSprucePluginModule = TTarnMModelPluginModule<trSpruce>;
using TTarnRMagnoliaPluginModule = TTarnMModelPluginModule<trMagnolia>;
