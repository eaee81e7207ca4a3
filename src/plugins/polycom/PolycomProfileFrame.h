// DP_VendorPolycom's profile frame: six tabs over the profile's settings, the registration and
// codec grids, the change of model and software version (with conversion of the custom blocks)
// and the profile's files.
#pragma once

#include <initializer_list>
#include <memory>

#include "DPProfileFrame.h"
#include "PolycomConfig.h"
#include "PolycomProxies.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QWidget;
class TfrmVelmnetworkRedundancy;
class TSyslogRegFeatureFrame;
class TLocOnPhoneFeatureFrame;
namespace polycom_profile_frame {
class TRegistrationNumbersMediator;
class TCodecsMediator;
}  // namespace polycom_profile_frame
namespace VelmGrid {
class TVedavoGrid;
class TCustomVelmIPAddress;
class TVelmSpinEdit;
}

class TPolycomProfileFrame : public TPluginProfileFrame {
  Q_OBJECT
 public:
  TPolycomProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  ~TPolycomProfileFrame() override;

  TPolycomProfileProxy* PolyProfileProxy() const;
  TPolycomProfileSettings* Settings() const;
  // Stores the value of an open cell of the registration or codec grid.
  void CloseGridEditors() const;
  TRegNumber* CurrentRegNumber() const;
  void UpdateRegnumDetails();
  bool ReadOnlyFrame() const;
  // Where the converter is looked for (empty: the plug-in's folder).
  static QString& ConverterFolder();

  TPolycomFileCollection ConfigFiles;

  QTabWidget* pcTabs;
  // The common profile options: present but not offered on this frame (hidden and disabled).
  TSyslogRegFeatureFrame* ftfSyslogReg;
  TLocOnPhoneFeatureFrame* ftfLocOnPhone;
  // General
  QLineEdit* edLocalUserPass;
  QLineEdit* edLocalAdminPass;
  QComboBox* cbWelcomeSound;
  QComboBox* cbOneTouchVM;
  QComboBox* cbCallPark;
  QComboBox* cbDisplayTo;
  QComboBox* cbAutoAnswer;
  TfrmVelmnetworkRedundancy* frRedundancy;
  // Regional
  QComboBox* cbLanguage;
  QComboBox* cbDayMonth;
  QComboBox* cbTimeFormat;
  QComboBox* cbDateFormat;
  QSpinBox* seGMTOffset;
  // SIP
  QComboBox* cbModel;
  QComboBox* cbVersion;
  QLineEdit* edSipApp;
  QLabel* stExpansion;
  QComboBox* cbExpansion;
  QLabel* lbTotalLines;
  VelmGrid::TVedavoGrid* pvgRegNumbers;
  QComboBox* cbGridSource;      // the in-cell editors of the registration grid
  QComboBox* cbGridTransport;
  QSpinBox* seGridNumber;
  QSpinBox* seGridExpires;
  QAction* aAddNew;
  QAction* aDelete;
  QWidget* pnlDetails;
  QLabel* lbDetails;
  QLineEdit* edVoiceMail;
  QLabel* stRegAddress;
  QLineEdit* edRegAddress;
  QLabel* stRegPort;
  QSpinBox* seRegPort;
  QGroupBox* gbOutbound;
  QComboBox* cbProxySource;
  QLineEdit* edProxyAddress;
  QLabel* stProxyPort;
  QSpinBox* seProxyPort;
  // Audio & RTP
  QRadioButton* rbInband;
  QRadioButton* rbRFC2833;
  QSpinBox* sePayload;
  QToolBar* tbCodecs;
  QAction* aIncPriority;
  QAction* aDecPriority;
  VelmGrid::TVedavoGrid* pvgCodecs;
  VelmGrid::TVelmSpinEdit* velmseJitBuf;  // the codec grid's jitter editor
  QCheckBox* chbSRTP;
  QComboBox* cbRTPDSCP;
  QComboBox* cbSIPDSCP;
  QRadioButton* rbHoldOn;
  QRadioButton* rbHoldOff;
  QSpinBox* seHoldPeriod;
  QRadioButton* rbSilenceOn;
  QRadioButton* rbSilenceOff;
  QSpinBox* seRTPPort;
  // IP & Provisioning
  QRadioButton* rbSNTPDHCP;
  QRadioButton* rbSNTPFixed;
  QLineEdit* edSNTP;
  VelmGrid::TCustomVelmIPAddress* velmipPrimaryDNS;
  VelmGrid::TCustomVelmIPAddress* velmipSecondaryDNS;
  QCheckBox* chbVLAN;
  QSpinBox* seVLAN;
  QComboBox* cbCoSRTP;
  QComboBox* cbCoSSIP;
  QComboBox* cbCoSOther;
  QLabel* lblVLANID;
  QGroupBox* gbCoS;
  QRadioButton* rbProvVelm;
  QRadioButton* rbProvFixed;
  QRadioButton* rbProvDHCP;
  QLineEdit* edProvAddress;
  QRadioButton* rbTFTP;
  QRadioButton* rbHTTP;
  QRadioButton* rbHTTPS;
  QRadioButton* rbFTP;
  QLineEdit* edProvUser;
  QLineEdit* edProvPassword;
  // Advanced
  QListWidget* lbFiles;
  QPlainTextEdit* mConfigXml;

 protected:
  void StartupControls() override;
  void InitControls() override;
  void DoneControls() override;
  void EnDisableControls() override;
  const TProfileProxyClass* GetProfileProxyClass() const override;

 private:
  friend class polycom_profile_frame::TRegistrationNumbersMediator;
  friend class polycom_profile_frame::TCodecsMediator;
  void LoadControls();
  void FillLanguages();
  void ShowRegional();
  void ShowExpansion();
  void ShowLines();
  void ShowProvisioning();
  void ShowCodecs();
  void ShowFile();
  void Changed();
  bool ChangeVersion(TPolycomSoftwareVersion to);
  void ModelChosen();
  void VersionChosen();
  void AddRegNumber();
  void DeleteRegNumber();
  void MoveCodec(int delta);
  int SystemSIPPort(TPolySIPTransportType t) const;
  QString SystemIP() const;

  // Drops the input errors of controls that show stored values again.
  void DropInputErrors(std::initializer_list<QObject*> controls);
  QString FKeptFailoverSIPIP;  // the last failover IP the settings could keep
  std::unique_ptr<polycom_profile_frame::TRegistrationNumbersMediator> FRegMediator;
  std::unique_ptr<polycom_profile_frame::TCodecsMediator> FCodecMediator;
};

const TPluginFrameClass* PolycomProfileFrameClass();
