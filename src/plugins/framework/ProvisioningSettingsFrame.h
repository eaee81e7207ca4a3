// Settings sub-frames of a profile frame: the provisioning server, the QoS value lists.
#pragma once

#include <QStringList>

#include "BasePluginSettingsFrame.h"
#include "DPClassLib.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;
namespace VelmGrid {
class TVelmSpinEdit;
}

class TProvisioningFrame : public TBasePluginSettingsFrame {
  Q_OBJECT
 public:
  explicit TProvisioningFrame(QWidget* parent = nullptr);

  // The settings edited (not owned) and the system's IP addresses offered for the system server.
  void SetSettings(TProvisioningSettings* settings, const QStringList& velmIPs);
  void UpdateControls() override;
  void EnDisableControls() override;
  TProvisioningProtocol GetCurrentProtocol() const;

  QComboBox* cbProtocol;
  QCheckBox* cbCNValidation;
  QWidget* pnlProvisioningDetails;
  QRadioButton* rbVelm;
  QComboBox* cbVelmIP;
  QRadioButton* rbCustom;
  QLineEdit* edServer;
  QWidget* pnlPort;
  VelmGrid::TVelmSpinEdit* velmsePort;
  QLabel* lblPath;
  QLineEdit* edPath;
  QLabel* lblFTPUserName;
  QLineEdit* edFTPUserName;
  QLabel* lblFTPPassword;
  QLineEdit* edFTPPassword;

 private:
  void OnSomethingChanged(QObject* sender);

  TProvisioningSettings* FSettings = nullptr;
};

class QComboBox;
// 64 DSCP values, the standard per-hop names in parentheses; the eight CoS values.
void FillDSCP(QComboBox* items);
void FillCoS(QComboBox* items);
