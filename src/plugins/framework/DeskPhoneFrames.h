// Frames every phone plug-in compiles in: the device frame chain (device id, profile choice, the
// SIP device's MAC, LAN address and proxy password), the desk-phone profile frame base and the
// two one-box feature frames of the common profile fields.
#pragma once

#include <QString>

#include "DPDeviceFrame.h"
#include "DPFeatureFrame.h"
#include "DPProfileFrame.h"
#include "TarnProxies.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class TFrameHelper;
namespace VelmGrid {
class TVelmSpinEdit;
class TCustomVelmIPAddress;
}  // namespace VelmGrid

// "Send Syslog event when device is not registered with the Velm".
class TSyslogRegFeatureFrame : public TPluginFeatureFrame {
  Q_OBJECT
 public:
  explicit TSyslogRegFeatureFrame(QWidget* parent = nullptr);
  TPluginProfileFrame* ProfileFrame() const;
  void InitControls() override;
  QCheckBox* chbSyslogIfNotRegistered;
};

// "Allow location to be specified on the phone".
class TLocOnPhoneFeatureFrame : public TPluginFeatureFrame {
  Q_OBJECT
 public:
  explicit TLocOnPhoneFeatureFrame(QWidget* parent = nullptr);
  TPluginProfileFrame* ProfileFrame() const;
  void InitControls() override;
  QCheckBox* chbAllowLocationSpecOnPhone;
};

// The device id (or, for a range of devices, the prefix and the start number).
class TBaseDeviceFrame : public TPluginDeviceFrame {
  Q_OBJECT
 public:
  TBaseDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TBaseDeviceProxy* DeviceProxy() const;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  void UpdateStartNumber();

  QFormLayout* FormLayout() const { return FForm; }
  QLabel* stUniqueID;
  QLineEdit* edUniqueID;
  QLabel* stStartNumber;
  VelmGrid::TVelmSpinEdit* velmseStartNumber;

 protected:
  void StartupControls() override;
  void InitControls() override;
  void edUniqueIDChange();

 private:
  QFormLayout* FForm;
};

class TProfiledDeviceFrame : public TBaseDeviceFrame {
  Q_OBJECT
 public:
  TProfiledDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  QLabel* stProfile;
  QComboBox* cbProfile;

 protected:
  void InitControls() override;
  void cbProfileChange();
};

class TSIPDeviceFrame : public TProfiledDeviceFrame {
  Q_OBJECT
 public:
  TSIPDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TSIPDeviceProxy* DeviceProxy() const;
  TFrameHelper* Helper() const;
  bool IDLinkedToMAC() const { return fIDLinkedToMAC; }
  int BottomControlsOffset() const { return fTotalBottomControlsOffset; }
  void SetIDLinkedToMAC(bool linked);
  void SetBottomControlsOffset(int offset);

  QLabel* stMACAddress;
  QLineEdit* edMACAddress;
  QLabel* stIP;
  VelmGrid::TCustomVelmIPAddress* velmipIP;
  QLabel* stProxyPassword;
  QLineEdit* edProxyPassword;
  QCheckBox* cbIDLinkedToMAC;
  QLabel* imgChain;
  QFrame* shpTop;
  QFrame* shpVert;
  QFrame* shpBottom;

 protected:
  void StartupControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  TFrameHelperClass GetFrameHelperClass() const override;
  virtual void MoveBottomControls(int distance);
  bool IDLinkedToMACAtStart();
  void edMACAddressChange();
  virtual void velmipIPChange();
  void edProxyPasswordChange();
  void cbIDLinkedToMACClick();

 private:
  int fTotalBottomControlsOffset = 0;
  bool fIDLinkedToMAC = false;
};

class TTarnDeviceFrame : public TSIPDeviceFrame {
  Q_OBJECT
 public:
  using TSIPDeviceFrame::TSIPDeviceFrame;
  TTarnDeviceProxy* DeviceProxy() const;
};

// The profile frame base of the maker's desk phones.
class TTarnProfileFrame : public TPluginProfileFrame {
  Q_OBJECT
 public:
  using TPluginProfileFrame::TPluginProfileFrame;
  TTarnProfileProxy* ProfileProxy() const;
  TFrameHelper* Helper() const;
  // A default profile, or an administrator who may not modify devices.
  bool IsReadOnly() const;
  void ShowEndPointSource(ProxySourceEnum source, const TEndPoint& endPoint, const QString& addressCaption,
                          QLabel* portLabel, QLabel* addressLabel, VelmGrid::TVelmSpinEdit* port, QLineEdit* address);
  // "<pages>.<page name>.<page caption>".
  static QString GetActiveTabPath(QTabWidget* pages);
  static bool SetActiveTabPath(QTabWidget* pages, const QString& path);

 protected:
  void InitControls() override;
  TFrameHelperClass GetFrameHelperClass() const override;
  // Stores a changed value and reports it; nothing in silent mode or for an equal value.
  template <class T, class V>
  bool Store(T& field, const V& value) {
    if (SilentMode() || !PluginObjectProxy() || field == T(value)) return false;
    field = T(value);
    ValidateSetModified();
    return true;
  }
  // Stores an edit's text as Store does. A character the settings tree cannot keep is the edit's
  // input error instead ("Invalid character ..." for `setting`) and leaves the stored value, so
  // that no save, forced or not, writes it.
  bool StoreAnsiText(QLineEdit* edit, QString& field, const QString& value, const QString& setting);
};

// The six hex pairs of a typed MAC text without dashes, upper-cased.
QString NormalizeMAC(const QString& text);
// The IPv4 address of a record as dotted text; empty for no address.
QString DPIPRecText(const TdpIPAddressRec& rec);
