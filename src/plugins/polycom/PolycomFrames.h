// DP_VendorPolycom's device frame and its "Edit as XML" dialog of the device's files.
#pragma once

#include <QDialog>
#include <QFrame>

#include <optional>

#include "DPDeviceFrame.h"
#include "DPUtils.h"
#include "PolycomConfig.h"
#include "PolycomProxies.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TdlgEditXMLDevice : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgEditXMLDevice(QWidget* parent = nullptr);
  // Fills the list (the second file chosen when there are two or more); not owned.
  void SetConfigFiles(TPolycomFileCollection* files);
  void SetReadOnly(bool v);
  void accept() override;

  QListWidget* lbFiles;
  QPlainTextEdit* mXml;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void ShowFile();
  TPolycomFile* CurrentFile() const;
  TPolycomFileCollection* FConfigFiles = nullptr;
  bool FReadOnly = false;
  bool FFilling = false;
};

class TPolycomDeviceFrame : public TPluginDeviceFrame {
  Q_OBJECT
 public:
  TPolycomDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);

  TPolycomDeviceProxy* PolyDeviceProxy() const;
  TPolycomProfileSettings* ProfileSettings() const;
  int RegNumIndex() const;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  // "Advanced Options...": the device's files in the dialog; true when its custom block was taken.
  bool AdvancedOptions();

  QComboBox* cbProfile;
  QComboBox* cbLocation;
  QLineEdit* edMAC;
  QComboBox* cbRegNumber;
  QLabel* stDeviceId;
  QLineEdit* edDeviceId;
  QLabel* stStartNumber;
  QSpinBox* seStartNumber;
  QLabel* stLineLabel;
  QLineEdit* edLineLabel;
  QLabel* stAuthUser;
  QLineEdit* edAuthUser;
  QLabel* stPassword;
  QLineEdit* edPassword;
  QSpinBox* seLineKeys;
  QCheckBox* chbUseMAC;
  QPushButton* btnAdvanced;
  QLabel* imgChain;
  QFrame* shpTop;     // from the MAC edit to the chain
  QFrame* shpBottom;  // from the device id edit to the chain

 protected:
  void StartupControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  const TDeviceProxyClass* GetDeviceProxyClass() const override;

 private:
  bool Linked() const;
  bool ReadOnlyFrame() const;
  QString MacText() const;  // upper case, no dashes
  TPolyDeviceLine* Line() const;
  void ShowLine();
  void ShowLinkage();
  void SyncUniqueId();
  void UseMacClicked(bool on);
  void ProfileChanged();
  void LocationChanged();
  void DeviceIdChanged();
  void MacChanged();
  void LineFieldChanged(QObject* sender);

  std::optional<bool> FForceDeviceIDandMACLinkage;
  TDPLocationList FLocations;
};

const TPluginFrameClass* PolycomDeviceFrameClass();
