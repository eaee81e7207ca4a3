// The "External Messaging Settings" window (the messaging gateway: login server, port, resource,
// host and limits of variable `emps` of the settings module, with the offer to clear users'
// registrations when the login server changes) and the "Web Chat" window (variable `Sys` of the
// Webchat module).
#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace KDB_Settings {
class TEMPSSettings;
}
namespace KDB_Webchat {
class TSys;
}
namespace VelmGrid {
class TDialogPanel;
class TErrorList;
class TVelmSpinEdit;
}

class TfrmEMPSSettings : public QWidget {
  Q_OBJECT
public:
  explicit TfrmEMPSSettings(QWidget* parent = nullptr);
  ~TfrmEMPSSettings() override;

  QWidget* pnlTurnOnOff;
  QCheckBox *cbEnabled, *cbUseAddress;
  QGroupBox *velmdConnection, *velmdLimits;
  QLineEdit *edServer, *edResource, *edAddress;
  VelmGrid::TVelmSpinEdit *velmsePort, *velmseConnectInterval, *velmseSpeed, *velmseTimeout;
  VelmGrid::TErrorList* elConflicts;
  VelmGrid::TDialogPanel* DialogPanel;

  void Load();
  bool Apply();
  void CancelClick();
  // The input errors of the copy (empty when none).
  QStringList Errors() const { return FErrors; }
  const KDB_Settings::TEMPSSettings& Copy() const { return *FEMPSSettings; }

protected:
  // Closing with unsaved edits asks first.
  void closeEvent(QCloseEvent* e) override;

private:
  void ControlsChanged();
  void TakeControls();
  void Test();
  void UpdateStates();
  bool ClearRegistrations();

  std::unique_ptr<KDB_Settings::TEMPSSettings> FEMPSSettings;
  QStringList FErrors;
  bool FInternalChange = false;
  bool FCanEdit = true;
};

class TfrmWebChat : public QWidget {
  Q_OBJECT
public:
  explicit TfrmWebChat(QWidget* parent = nullptr);
  ~TfrmWebChat() override;

  QCheckBox* cbEnableChat;
  VelmGrid::TVelmSpinEdit *velmsedMaxChats, *velmsedMaxMsgLength, *velmsedMaxSessionLength;
  QPushButton *btnApply, *btnCloseCancel, *btnHelp;

  void Load();
  bool Apply();
  void CloseCancelClick();
  bool Changed() const { return FChanged; }
  bool CanEdit() const { return FCanEdit; }

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void SetChanged(bool value);
  void ApplyRights();

  std::unique_ptr<KDB_Webchat::TSys> FSys;
  bool FChanged = false;
  bool FLoading = false;
  bool FCanEdit = true;
};

void RegisterMessagingSettings();
