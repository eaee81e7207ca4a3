// The "System Settings" window: company identity and country, the system's addresses, DNS
// servers, the provisioning server, external billing and the support contact. Apply checks
// everything, asks for the restart the changes need, stores the settings in one transaction and
// then writes what lives on the system itself.
#pragma once

#include "core/InitialWizardFrm.h"
#include "LDAPTestConnection.h"
#include "common/AdminGlyphs.h"

#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QGroupBox;
class TFrmCSSContactInfo;
class TVelmCountryList;
class TVelmTimeZoneList;
class TfrmCDRSettings;
class TDHCPOptions;
class TDHCPOptMediator;
class QSpinBox;
class QAction;
class TLDAPServerMediator;
class TTTSMediator;
struct TTTSRow;
namespace KDB_Settings {
class TLDAPClientSettings;
class TWebSettings;
}
namespace VelmGrid {
class TColumnsComboBox;
class TVedavoGrid;
class TCustomVelmIPAddress;
class TCustomVelmIPMask;
class TStringGrid;
}
namespace KDB_CallRouting {
class TLocations;
}
struct IpDefaults;
struct t_dhcp_options;

class TfrmSystemSettings : public TBaseWizardForm {
  Q_OBJECT
public:
  explicit TfrmSystemSettings(QWidget* owner = nullptr);
  ~TfrmSystemSettings() override;

  QListWidget* lbPages;
  QTabWidget* PageSettings;
  QWidget *tshCompany, *tshContactInfo, *tshAddresses, *tshServers;
  // Company
  QLineEdit *edCompanyName, *edDefaultDomain, *edState, *edCity, *edCountryCode, *edMainPhoneNumber, *edDefaultLocation,
      *edDefaultTimeZone;
  QComboBox *cbCountry, *cbStates, *cbLanguage, *cbDefaultCodec;
  VelmGrid::TColumnsComboBox* cbCallTones;  // "code | name" in two columns
  QLabel* lblProvince;
  QPushButton* btnTimeZone;
  // Contact Info
  TFrmCSSContactInfo* frameContactInfo;
  // IP Addresses
  QGroupBox *gbEthernet, *gbInternal;
  VelmGrid::TCustomVelmIPAddress *ipedExternalIP, *ipedExternalDefGateway, *ipedExternalIP_RTP, *ipedInternalIP;
  VelmGrid::TCustomVelmIPMask* ipmExternalMask;
  QComboBox* cbInternalIP;
  VelmGrid::TStringGrid* dgExtPorts;
  // Servers
  QGroupBox *gbDNS, *gbDHCP;
  VelmGrid::TCustomVelmIPAddress *ipedPrimaryDNS, *ipedSecondaryDNS, *ipedTertiaryDNS;
  QLabel* lblTertiaryDNS;
  QRadioButton *rbDHCPInternal, *rbDHCPExternal, *rbTFTPExternal, *rbTFTPInternal;
  QLineEdit* edConfigSubdir;
  QLabel *imgShortDir, *lblShortDir;
  QPushButton* btnTFTPSettings;
  TfrmCDRSettings* frameCDRSettings;
  // DHCP
  QWidget* tshDHCP;
  VelmGrid::TCustomVelmIPAddress *ipedStartDHCPIP, *ipedEndDHCPIP;
  VelmGrid::TCustomVelmIPMask* ipmDHCPMask;
  VelmGrid::TVedavoGrid* pvgDHCPOptions;
  QSpinBox *seLeaseDays, *seLeaseHours, *seLeaseMinutes;
  QPushButton* btDHCPDefault;
  // LDAP Configuration
  QWidget* tshLDAP;
  QLineEdit *edLDAPAccount, *edLDAPPassword, *edLDAPDomain, *edLDAPSearchBase, *edLDAPError;
  QCheckBox* chbLDAPEnabled;
  QPushButton* btnLDAPAdvanced;
  VelmGrid::TVedavoGrid* pvgServers;
  QWidget* pnlLDAPError;
  QAction *aAddServer, *aRemoveServer, *aMoveServerUp, *aMoveServerDown, *aTestConnection;
  // Proxies
  QWidget* tshProxies;
  QGroupBox *gbUIProxy, *gbVelmProxy;
  QRadioButton *rbUIUseProxy, *rbUIDirect, *rbUISameAsVelm, *rbVelmDirect, *rbVelmUseProxy;
  QLineEdit *edUIAddress, *edUIPort, *edVelmAddress, *edVelmPort;
  QComboBox *cbUIProtocol, *cbVelmProtocol, *cbSupportPort;
  QCheckBox *chbUIAuth, *chbVelmAuth;
  QPushButton *btUICredentials, *btVelmCredentials;
  // TTS
  QWidget* tshTTS;
  VelmGrid::TVedavoGrid* pvgTTS;
  QLineEdit *edRT_TTSUserName, *edRT_TTSPassword, *edRT_TTSPasswordConfirm;
  QAction *aTTSAdd, *aTTSDelete;
  // Web Services
  QWidget* tshWeb;
  QCheckBox* chbWebEnabled;
  QComboBox* cbWebProtocol;
  QSpinBox* seWebPort;
  // Miscellaneous
  QWidget* tshMisc;
  QGroupBox *gbCallRecording, *gbPowerManagement;
  QCheckBox *cbPlayAtStart, *cbPlayEveryTime, *chbShutdownOnPowerLoss;
  QSpinBox *velmseRepeatPlay, *velmseNumberOfRetries, *velmseIntervalBetweenRetries;
  QLineEdit *edFaxCompanyName, *edFaxNumber;
  QComboBox* cbFaxFormat;
  QRadioButton *rbMainNumber, *rbOriginalCLI;

  bool GetReadOnly() override;
  void AdjustControls() override;
  void EnDisableEditControls() override;
  void InitLoad() override;
  void ApplyChanges() override;
  void AfterSave() override;
  bool CheckData(bool quiet) override;
  void SaveData(const TransactionDescription& transaction) override;
  bool IsSomethingChanged() override;

  void SettingChange() { SetSettingsChanged(true); }
  void SetSettingsChanged(bool value);
  bool SettingsChanged() const { return FSettingsChanged; }
  bool ExtIPEnabled() const { return FExtIPEnabled; }
  bool RebootFlag() const { return FRebootFlag; }
  bool NeedRemJapanSettings() const { return FNeedRemJapanSettings; }
  // The reboot reasons of the last consent asked.
  const QString& RebootReasonText() const { return FRebootReason; }
  // Whether the last Apply stored everything.
  bool LastSaveSucceeded() const { return FSaved; }
  bool UseRTPIP() const;
  // The "Ethernet LAN" and "Internal" groups may be edited: console mode, a simulator or the "Administrator" account.
  bool ExtIPAllowed() const;
  quint32 SubnetMask() const;
  int ExternalNML() const;
  QStringList PageNames() const;
  bool DHCPActive() const { return FDHCPActive; }
  void SetDHCPActive(bool value);
  TDHCPOptions& DHCPOptions() const { return *FDHCPOptions; }
  void DHCPOptionsChanged();
  void btDHCPDefaultClick();
  void SyncDNS();
  void SyncNTP();
  // The states the system reported for the servers, and the state text and glyph of one row.
  void SetLDAPStatuses(const TConnectStatusArray& statuses);
  QString LDAPStatusText(int row) const;
  TCommonGlyphKind LDAPStatusGlyph(int row) const;
  const KDB_Settings::TLDAPClientSettings& LDAPSettings() const { return *LDAPClientSettings; }
  void OnLDAPChanged();
  void UpdateLDAPActions();
  int CurrentLDAPServer() const;
  // Makes a row current, on "Host" when the status column was current (it cannot be chosen).
  void SelectLDAPRow(int row);
  void aAddServerExecute();
  void aRemoveServerExecute();
  void MoveLDAPServer(int by);
  // The test dialog for the current server, shown modally (tests drive it through `runner`).
  void aTestConnectionExecute();
  void LDAPTimerEvent();
  // The text below the server grid; the panel shows while there is one.
  void ShowLDAPError(const QString& text);
  void UpdateProxyControls();
  void UpdateMiscControls();
  void aTTSAddExecute();
  void aTTSDeleteExecute();
  std::vector<TTTSRow>& TTSServers() const { return *FTTSServers; }
  // The credentials of one proxy group as they will be stored at Apply.
  void SetProxyCredentials(bool velm, const QString& user, const QString& password);
  void CallCredentialsForm(bool velm);
  int LDAPUpdateStatusTick() const { return FLDAPUpdateStatusTick; }

  void CountryChange();
  void CallTonesChange();
  void CountryCodeExit();
  void StatesExit();
  void ShowShortDirWarning();
  void ReloadPorts();

  // Wizard mode, Next: the edited default location is stored, then the next page.
  void WizardNextClick();

protected:
  // The wizard's page keeps no placement: it neither takes the window's nor stores its own.
  TfrmSystemSettings(QWidget* owner, bool keepPlacement);
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // The first showing, and every showing of the wizard's page, starts on the first page.
  void showEvent(QShowEvent* e) override;

private:
  // Stores the cell edits still open in the grids.
  void FinishCellEdits();
  bool FKeepPlacement = true;
  bool FShownOnce = false;
  void ApplyPermissions();
  void SetExtIPEnabled(bool v);
  void LoadCountryCodes();
  void LoadCompany();
  void LoadEthernet();
  void ShowStateControl();
  void ShowDefaultLocation();
  void RefreshPageList();
  bool CheckIPs();
  bool UserConsentsReboot();
  void DiscardRebootingChanges();
  bool SaveIPs();
  void GetAndShowDHCP();
  void ShowVLAN1Options(const t_dhcp_options& o);
  void rbDHCPClick();
  void LinkTFTPOption();
  bool CheckDefGateway();
  QString CheckDHCPIPconsistency();
  void SaveDHCPSettings(bool restart);
  bool IPSwitchKnown() const;
  void LoadLDAPSettings();
  void btnLDAPAdvancedClick();
  void LoadProxyMiscWeb();
  void UpdateWebControls();
  bool CheckProxyAndTTS();
  void SaveProxyMiscWeb(const TransactionDescription& transaction);
  bool EthernetDiffers(const IpDefaults& stored) const;
  void FocusOn(QWidget* page, QWidget* control);
  void OpenTFTPDialog(bool internal);
  int SelectedCallTonesCode() const;

  bool FSettingsChanged = false;
  bool FSilentMode = false;
  bool FSaveIntIPFlag = false, FSaveExtIPFlag = false, FRebootFlag = false;
  bool FExtIPEnabled = false;
  bool FNeedRemJapanSettings = false;
  bool FSaved = false;
  bool FDHCPActive = false;
  bool FInternalChange = false;
  int FOrigCountry = -1, FNewCountry = -1, FOldContry = -1;
  QString FRebootReason;
  QString FStoredState;
  std::unique_ptr<KDB_CallRouting::TLocations> EditedLocations;
  std::unique_ptr<TVelmTimeZoneList> TimeZones;
  std::unique_ptr<TVelmCountryList> CountryList;
  std::unique_ptr<TDHCPOptions> FDHCPOptions;
  std::unique_ptr<TDHCPOptMediator> FDHCPOptMediator;
  std::unique_ptr<KDB_Settings::TLDAPClientSettings> LDAPClientSettings;
  std::unique_ptr<TLDAPServerMediator> FLDAPMediator;
  int FLDAPUpdateStatusTick = 0;
  QString FLDAPStatusError;  // why the last state refresh failed; empty after one that worked
  std::unique_ptr<std::vector<TTTSRow>> FTTSServers;
  std::unique_ptr<TTTSMediator> FTTSMediator;
  std::unique_ptr<KDB_Settings::TWebSettings> WebSettings;
  QString FVelmProxyUser, FVelmProxyPassword, FUIProxyUser, FUIProxyPassword;
  std::vector<int> FExtPortAddressCounts;  // the addresses of each row of the ports grid
};

// The first page of the initial configuration wizard: the same window, not an MDI child,
// centred on the main window when first shown.
class TfrmSystemSettingsModal : public TfrmSystemSettings {
  Q_OBJECT
public:
  explicit TfrmSystemSettingsModal(QWidget* owner = nullptr) : TfrmSystemSettings(owner, false) {}

protected:
  void showEvent(QShowEvent* e) override;

private:
  bool FCentred = false;
};
