// The TarnT frames: the key provisioning frame, the ring cadences dialog, the profile frame (keys,
// model and expansion modules, the raw configuration text) and the device frame with its
// "Edit as Text" and "Key Provisioning" dialogs.
#pragma once

#include <QDialog>
#include <QFrame>

#include <memory>
#include <vector>
#include <utility>

#include "DPDeviceFrame.h"
#include "DPProfileFrame.h"
#include "DPUtils.h"
#include "TarnTDeviceProxy.h"
#include "TarnTProfileProxy.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
namespace VelmGrid {
class TCustomVelmIPAddress;
class TVedavoGrid;
class TVelmSpinEdit;
class TVedavoGridMediator;
}

// ---- ring cadences ----

class TTarnTCadencesForm : public QDialog {
 public:
  explicit TTarnTCadencesForm(QWidget* owner);
  ~TTarnTCadencesForm() override;
  void SetCadences(const TCadenceArray& c);
  void GetCadences(TCadenceArray& c) const;
  // Ring k (1-8) of a cadence may be edited when it or the ring before it is not 0.
  bool RingEditable(int cadence, int ring) const;
  // Stores a ring; 0 also clears every later ring.
  void SetRing(int cadence, int ring, int value);
  void RestoreDefaults();

  TCadenceArray Cadences;
  VelmGrid::TVedavoGrid* pvgCadence;
  VelmGrid::TVelmSpinEdit* velmseRing;  // the ring cells' editor, -1..65535
  QPushButton *btnOK, *btnCancel, *btnHelp, *btnRestore;

 private:
  std::unique_ptr<VelmGrid::TVedavoGridMediator> mediator_;
};

// ---- keys ----

class TTarnTKeyProvisioningFrame : public QFrame {
 public:
  TTarnTKeyProvisioningFrame(QWidget* owner, TPluginFrame* pluginFrame, TTarnTBaseProfileProxy* profileProxy,
                             TTarnTKeySettings* keySettings);
  ~TTarnTKeyProvisioningFrame() override;

  void UpdateKeyTabControls();
  TAastraKeyPatterns CurrentPattern() const;
  int CurrentSlot() const;
  TAastraKeyArray& CurrentKeys() const;
  int CurrentKeyCount() const;
  // The type titles offered for the current pattern, sorted, with their types.
  QList<QPair<QString, TAastraKeyTypes>> TypeEntries() const;
  // Editing of one key cell as the grid does it (column tags of the key grid).
  bool CellEditable(int row, int tag) const;
  // A cell without its field for the key's type (handset keys 1-10 in every column); empty when
  // that field holds nothing.
  bool CellDisabled(int row, int tag, bool& empty) const;
  QVariant CellText(int row, int tag) const;
  void SetCell(int row, int tag, const QVariant& value);
  void MoveKey(int row, int delta);
  void SetExpansionModule(int slot, const QString& name);
  void ShowUseProfile(bool on);
  bool SilentMode() const;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  // Every visible column and Use Profile back to its width at creation; a hidden column's width
  // goes to the resizable column before it.
  void RestoreColumnWidths();
  // What a Login value may hold while typed: a comma becomes a full stop, other characters above
  // blank outside the allowed set are dropped.
  static QString FilterLoginText(const QString& text);
  // The in-cell value editor of the key grid.
  QLineEdit* edKeyValue;
  // Above 0 while a grid editor stores its value.
  int StoringCell = 0;
  // The system's group pickup and park range (none when the high end is 0).
  bool HasParkRange() const { return parkHigh_ != 0; }
  int ParkLow() const { return parkLow_; }
  int ParkHigh() const { return parkHigh_; }

  enum KeyColumn { kcKey = 0, kcLock = 1, kcType = 2, kcLabel = 3, kcValue = 4, kcLine = 5, kcUseProfile = 6 };

  TTarnTKeySettings* KeySettings() const { return keys_; }
  TTarnTBaseProfileProxy* ProfileProxy() const { return profile_; }

  QTabBar* tcKeys;
  QWidget* pnlExpModule;
  VelmGrid::TVedavoGrid* pvgExpansionModule;
  QLabel* stCurExpModuleNum;
  VelmGrid::TVedavoGrid* pvgSoftKeys;
  QWidget* pnlSoftkeyStates;
  QCheckBox* chbStates[5];
  QPushButton *btnMoveUp, *btnMoveDown;

 private:
  void ShowPattern();
  void StartEdit(int tag, int row, bool& allow);
  void GridKeys(VelmGrid::TVedavoGrid* grid);
  void UpdateStates();
  void StatesClicked();
  void Changed();
  QString LineText(int line) const;

  TPluginFrame* pluginFrame_;
  TTarnTBaseProfileProxy* profile_;
  TTarnTKeySettings* keys_;
  bool readOnly_ = false;
  bool filling_ = false;
  TAastraKeyTypes editingKeyType_ = aktNotSpecified;
  // The pattern the key grid shows (-1 before the first showing), and the pattern that counts
  // as current while an open cell is stored after the tab has already changed (-1: the tab's).
  int shownPattern_ = -1, storingPattern_ = -1;
  std::vector<int> origColumnWidth_;
  std::int32_t parkLow_ = 0, parkHigh_ = 0;
  std::unique_ptr<VelmGrid::TVedavoGridMediator> keyMediator_, expMediator_;
};

// ---- profile frame ----

class QRadioButton;
class QSpinBox;
class TfrmVelmnetworkRedundancy;
class TSyslogRegFeatureFrame;
class TLocOnPhoneFeatureFrame;

class TTarnTBaseProfileFrame : public TPluginProfileFrame {
  Q_OBJECT
 public:
  TTarnTBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  ~TTarnTBaseProfileFrame() override;

  TTarnTBaseProfileProxy* GetProfileProxy() const;
  bool FrameReadOnly() const;
  // A read-only frame reports nothing modified and passes.
  bool ValidateSetModified() override;
  // Tab changes as the administrator makes them; false when leaving Advanced with a text the
  // library refuses (the tab stays).
  bool SelectTab(int index);
  // The line grid's current line (null without one); "Add New" and "Delete" of its menu.
  TRegNumber* CurrentRegNumber() const;
  bool AddLine();
  void DeleteLine();
  // Line and address grid cells as the grids edit them (column tags of the grids).
  bool LineCellEditable(int row, int tag) const;
  void SetLineCell(int row, int tag, const QVariant& value);
  // The registration expiry a line may take.
  std::pair<int, int> ExpiresRange(const TRegNumber* l) const;
  bool AddressCellEditable(int row, int tag) const;
  QVariant AddressCellText(int row, int tag) const;
  // The source of an address row of the current line (the registrar row: the line's).
  TAddressSourceEnum AddressSourceOf(int row) const;
  void SetAddressCell(int row, int tag, const QVariant& value);

  QTabWidget* pcMain;
  QWidget *tsGeneral, *tsRegional, *tsSIP, *tsIP, *tsAudio, *tsVLAN, *tsKeys, *tsAdvanced;
  // General
  QLineEdit *edLocalUserPass, *edLocalAdminPass;
  QComboBox *cbDirectedCallPickup, *cbPlayRingSplash;
  QSpinBox* spnBLF;
  QComboBox *cbMissedCalls, *cbBacklight, *cbDisplayTo, *cbAutoAnswer, *cbMuteIntercom, *cbSendSyslog;
  QLabel* stBacklight;
  QLabel *stAutoAnswer, *stMuteIntercom, *stSendSyslog;
  TfrmVelmnetworkRedundancy* RedundancyFrame;
  TSyslogRegFeatureFrame* ftfSyslogReg;
  TLocOnPhoneFeatureFrame* ftfLocOnPhone;
  // Regional
  QComboBox *cbLanguage, *cbDialTone, *cbTimeZone, *cbTimeFormat, *cbDateFormat;
  // SIP
  QComboBox *cbPhoneModel, *cbExpansionModules, *cbSIPTransport;
  QLabel *stTotalLines, *lblRegDetails;
  QComboBox* cbIPs;
  QSpinBox *spnNumber, *seRegistrationExpires, *spnAddressPort;  // the grids' number editors
  // Above 0 while a grid editor of the SIP tab stores its value.
  int StoringCell = 0;
  VelmGrid::TVedavoGrid *pvgRegNumbers, *pvgAddresses;
  QPushButton *btnAddLine, *btnDeleteLine;
  QAction *aAddLine, *aDeleteLine;  // the line grid's pop-up
  // IP and provisioning
  QCheckBox* chbDHCP;
  QLineEdit *edSubnetMask, *edDefaultGateway, *edPrimaryDNS, *edSecondaryDNS, *edNTP;
  QComboBox* cbProtocol;
  QRadioButton *rbVelm, *rbFixed, *rbDHCP;
  QLineEdit *edServer, *edPath, *edUserName, *edPassword, *edURLPreview;
  QSpinBox* spnPort;
  QLabel* stURLPreview;
  // Audio and RTP
  QComboBox *cbDTMF, *cbCodec, *cbPriority, *cbRTPDSCP, *cbSIPDSCP, *cbRingTone, *cbPagingInterrupt,
      *cbSilenceSuppression, *cbDHSG, *cbInternalCalls, *cbExternalCalls, *cbGroupCalls,
      *cbTransferredCalls, *cbEarlyMedia, *cbHandsfree;
  QSpinBox* spnPayload;
  QCheckBox* chbSRTP;
  QPushButton* btnCadences;
  // VLAN
  QCheckBox* chbVLAN;
  QSpinBox *spnVLANID, *spnPCVLANID;
  QComboBox *cbCoSRTP, *cbCoSSIP, *cbCoSOther, *cbPCCoS;
  QWidget* grpVLAN;
  QWidget* grpLAN;
  // Keys, Advanced
  TTarnTKeyProvisioningFrame* KeysFrame = nullptr;
  QPlainTextEdit* mConfig;

 protected:
  void StartupControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  void DoneControls() override;
  TFrameHelperClass GetFrameHelperClass() const override;

 private:
  void ModelChanged();
  void GeneralChanged();
  void RegionalChanged();
  void IPChanged(bool protocolOrSource);
  void AudioChanged();
  void VLANChanged();
  void UpdateProvisioningControls();
  int ShownProtocol();
  void RefreshLines();
  void FillControls();
  // Stores what is still typed into a cell of the line, address or key grids.
  void CloseGridEditors();
  int previousTab_ = 0;
  // Whether the failover sub-frame showed for the profile shown last (it shows by design).
  bool redundancyShown_ = true;
  QMetaObject::Connection focusWatch_;
  std::unique_ptr<VelmGrid::TVedavoGridMediator> linesMediator_, addressMediator_;
};

// ---- device frame ----

class TTarnTConfigTextForm : public QDialog {
 public:
  explicit TTarnTConfigTextForm(QWidget* owner);
  void SetDevProxy(TTarnTBaseDeviceProxy* p);
  // OK: the memo's text goes to the library; refused, the old text comes back with a message.
  void OKClicked();
  QPlainTextEdit* mText;
  QPushButton *btnOK, *btnCancel;

 private:
  TTarnTBaseDeviceProxy* FDevProxy = nullptr;
};

class TdlgTarnTDeviceKeyProvisioning : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgTarnTDeviceKeyProvisioning(QWidget* owner);
  void SetKeysFrame(TTarnTKeyProvisioningFrame* f);
  TTarnTKeyProvisioningFrame* KeysFrame() const { return FKeysFrame; }
  QWidget* pnlBottom;
  QPushButton *btnOK, *btnCancel;

 private:
  TTarnTKeyProvisioningFrame* FKeysFrame = nullptr;
};

class TTarnTBaseDeviceFrame : public TPluginDeviceFrame {
  Q_OBJECT
 public:
  TTarnTBaseDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);

  TTarnTBaseDeviceProxy* GetDeviceProxy() const;
  int RegNumIndex() const;
  bool MacLinkage();
  // The two dialogs; tests reach them while they are open.
  void btnAdvancedClick();
  void btnKeyProvisioningClick();

  QComboBox* cbProfile;
  QComboBox* cbLocation;
  QLabel* stLANIP;
  VelmGrid::TCustomVelmIPAddress* velmipLanIp;
  QLineEdit* edMAC;
  QComboBox* cbRegNumber;
  QLabel* stDeviceId;
  QLineEdit* edDeviceId;
  QLineEdit* edScreenName;
  QLabel* stAuthName;
  QLineEdit* edSIPUsername;
  QLabel* stSIPProxyPassword;
  QLineEdit* edSIPProxyPassword;
  QCheckBox* chbUseMac;
  // Beside the MAC and device id edits while the MAC is the device id.
  QLabel* imgChain;
  QFrame* shpTop;
  QFrame* shpBottom;
  QPushButton* btnKeyProvisioning;
  QPushButton* btnAdvanced;

 protected:
  void StartupControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  TFrameHelperClass GetFrameHelperClass() const override;

 private:
  void MacChanged();
  void RegNumberChanged();
  void RegNumDataChanged();
  void UseMacClicked();
  void ShowDeviceIdLinked();
  void ShowLine();
  QString MacShort() const;
  int forceLinkage_ = -1;  // -1 not yet decided
  QString oldMac_;
  int shownLine_ = 0;  // the line the four edits show
  TDPLocationList locations_;
};

// The frames of each TarnT model: classes of their own, so that UI-test wrappers are found per
// model (the proxy classes are given in TarnTPlugin.cpp).
#define TARNT_MODEL_PROFILE_FRAME_BODY                                  \
 public:                                                                \
  using TTarnTBaseProfileFrame::TTarnTBaseProfileFrame;                 \
                                                                        \
 protected:                                                             \
  const TProfileProxyClass* GetProfileProxyClass() const override;
#define TARNT_MODEL_DEVICE_FRAME_BODY                                   \
 public:                                                                \
  using TTarnTBaseDeviceFrame::TTarnTBaseDeviceFrame;                   \
                                                                        \
 protected:                                                             \
  const TDeviceProxyClass* GetDeviceProxyClass() const override;        \
  const TProfileProxyClass* GetDeviceProfileProxyClass() const override;

class TTarnTAcaciaProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTAcaciaDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};
class TTarnTBaobabProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTBaobabDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};
class TTarnTCatalpaProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTCatalpaDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};
class TTarnTSumacProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTSumacDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};
class TTarnTEbonyProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTEbonyDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};
class TTarnTJuniperProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTJuniperDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};
class TTarnTFicusProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTFicusDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};
class TTarnTLaurelProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTLaurelDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};
class TTarnTMahoganyProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTMahoganyDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};
class TTarnTWalnutProfileFrame : public TTarnTBaseProfileFrame {
  Q_OBJECT
  TARNT_MODEL_PROFILE_FRAME_BODY
};
class TTarnTWalnutDeviceFrame : public TTarnTBaseDeviceFrame {
  Q_OBJECT
  TARNT_MODEL_DEVICE_FRAME_BODY
};

// Frames bound to a profile proxy class C and a device proxy class D without a frame class of
// their own.
template <const TProfileProxyClass* C>
class TTarnTModelProfileFrame : public TTarnTBaseProfileFrame {
 public:
  using TTarnTBaseProfileFrame::TTarnTBaseProfileFrame;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override { return C; }
};
template <const TProfileProxyClass* C, const TDeviceProxyClass* D>
class TTarnTModelDeviceFrame : public TTarnTBaseDeviceFrame {
 public:
  using TTarnTBaseDeviceFrame::TTarnTBaseDeviceFrame;

 protected:
  const TDeviceProxyClass* GetDeviceProxyClass() const override { return D; }
  const TProfileProxyClass* GetDeviceProfileProxyClass() const override { return C; }
};
template <const TProfileProxyClass* C>
inline constexpr TPluginFrameClass kTarnTProfileFrame{[](IPluginFrameContainer* c, IDevicePluginModule* m) -> TPluginFrame* {
  return MakePluginFrame<TTarnTModelProfileFrame<C>>(nullptr, c, m);
}};
template <const TProfileProxyClass* C, const TDeviceProxyClass* D>
inline constexpr TPluginFrameClass kTarnTDeviceFrame{[](IPluginFrameContainer* c, IDevicePluginModule* m) -> TPluginFrame* {
  return MakePluginFrame<TTarnTModelDeviceFrame<C, D>>(nullptr, c, m);
}};
// The frame class of a frame type of its own (the TarnT models').
template <class F>
inline constexpr TPluginFrameClass kTarnTFrameOf{[](IPluginFrameContainer* c, IDevicePluginModule* m) -> TPluginFrame* {
  return MakePluginFrame<F>(nullptr, c, m);
}};
