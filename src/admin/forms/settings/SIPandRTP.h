// The "SIP and RTP" window: SIP ports and timers, attack protection, device passwords and
// authentication, and the RTP port range, RTCP, DSCP marking and DTMF transport. Most changes need
// a restart of the system, which Apply offers and makes once the settings are stored.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
struct TSIPRTPValues;

class TfrmSIPandRTP : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSIPandRTP(QWidget* parent = nullptr);
  ~TfrmSIPandRTP() override;

  QTabWidget* PageSettings;
  QWidget *tshSIP, *tshIP;
  QCheckBox *chbExtInDisplay, *chbSipSesExpTimer, *chbUDPPort2, *chbTCPPort, *chbTLSPort, *chbAllowRegByExt,
      *chkUnmanagedDev, *cbManagedDev, *chbQoS, *chbQoSVideo;
  QComboBox *cbRegexpTimes, *cbMinRegInterval, *cbSipSesExpTimer, *cbMinSesExpTimer, *cbSipTimerT1, *cbSipTimerT2,
      *cbMaxRetTO, *cbSensitivity;
  QLineEdit *edUDPPort, *edUDPPort2, *edTCPPort, *edTLSPort, *edPwdCharSet, *edStartUDPPort4RTP, *edEndUDPPort4RTP,
      *edIdleTCPConTimeout;
  QSpinBox *seBlockPeriod, *sePwdLength, *seDSCP, *seDSCPVideo, *sePayload;
  QLabel* lblPayload;
  QRadioButton *rbBlockIP, *rbBlockIPPort, *rbAutoSend, *rbNotSend, *rbInband, *rbRFC2833;
  QLabel *lblSesState, *lblMinSesState, *lblRegByExtWarning;
  QPushButton *btnApply, *btnCloseCancel, *btnHelp;

  bool DataChanged() const { return FDataChanged; }
  bool RebootRequired() const { return FRebootRequired; }
  bool CanEdit() const { return FCanEdit; }
  void Load();
  // Checks, the restart question, then one transaction; false when nothing was stored.
  bool Apply();
  void CloseCancelClick();
  // What the controls hold, as the checks read it.
  TSIPRTPValues Values() const;
  // Leaving the port and RTP start edits.
  void UDPPortExit();
  void RTPStartExit();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void Changed(bool reboot);
  void SessionClick();
  void UpdateButtons();
  bool FDataChanged = false;
  bool FRebootRequired = false;
  bool FLoading = false;
  bool FCanEdit = true;
};
