// The programmable phone keys of a TarnM profile or device: a key template, the key grid (type,
// label, value, line; for a device whether each key follows the profile) and moving keys; and the
// device's key dialog, in which keys either follow the profile or are the device's own.
#pragma once

#include "TarnMSettings.h"
#include "utc/UTCWrapper.h"

#include <QFrame>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TKeysMediator;
namespace VelmGrid {
class TVedavoGrid;
}

enum TKeyColumn : int { kcKey = 0, kcUseProfile, kcType, kcLabel, kcValue, kcLine };

class TTarnMKeyProvisioningFrm : public QFrame {
  Q_OBJECT
 public:
  explicit TTarnMKeyProvisioningFrm(QWidget* parent = nullptr);
  ~TTarnMKeyProvisioningFrm() override;

  // The profile whose model, lines and park range the keys follow; fills the template combo.
  void SetProfileSettings(const TTarnMProfileSettings* settings);
  // Edits these keys (the profile's own, or the device dialog's copy).
  void SetKeys(TTarnMKeySettings* keys);
  void UpdateControls();
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on);
  // The device dialog shows "Use Profile" and the link back to the profile's keys.
  void SetDeviceMode(bool on);
  bool DeviceMode() const { return FDeviceMode; }
  std::function<void()> OnChange;

  int KeyCount() const;
  QString CellText(int row, TKeyColumn col) const;
  bool CellEnabled(int row, TKeyColumn col) const;
  // Writes a cell as its editor does (then the change event).
  void SetCellValue(int row, TKeyColumn col, const QString& text);
  // The template choices offered (their sets as item values) and choosing one.
  void ChooseKeySet(int comboIndex);
  // The type and line choices of a key.
  QStringList KeyTypeChoices(int row) const;
  QStringList KeyLineChoices(int row) const;
  bool MoveKey(int row, int delta);
  int CurrentRow() const;
  void SetCurrentRow(int row);

  VelmGrid::TVedavoGrid* pvgSoftKeys;
  QComboBox* cbPredefinedKeySet;
  QLabel* lnkDeriveKeySet;
  QCheckBox* chbKeyAlert;
  QPushButton* btnMoveUp;
  QPushButton* btnMoveDown;
  QComboBox* cbKeyType;
  QComboBox* cbKeyLine;
  std::function<void()> OnDeriveKeySet;

 private:
  friend class TKeysMediator;
  void Changed();
  void EnDisableControls();
  TTarnMKey* KeyAt(int row) const;
  bool LabelledLineKey(const TTarnMKey& k) const;

  const TTarnMProfileSettings* FProfileSettings = nullptr;
  TTarnMKeySettings* FKeys = nullptr;
  bool FReadOnly = false;
  bool FDeviceMode = false;
  int FSilentMode = 0;
  std::unique_ptr<TKeysMediator> FMediator;
};

// "TarnM - Key Provisioning": the device's keys over the profile's.
class TdlgTarnMDeviceKeys : public TUTCDialog {
  Q_OBJECT
 public:
  explicit TdlgTarnMDeviceKeys(const TTarnMProfileSettings& profile, QWidget* parent = nullptr);
  ~TdlgTarnMDeviceKeys() override;
  // A working copy of the device's keys; keys that follow the profile ("set_default") show the
  // profile's keys, none of them the device's own.
  void SetKeys(const TTarnMKeySettings& deviceKeys);
  // Back into the device: phone keys equal to the profile's follow it again ("set_default").
  void GetKeys(TTarnMKeySettings& deviceKeys);
  void SetReadOnly(bool on);
  TTarnMKeySettings* WorkingKeys() const { return FKeys.get(); }

  TTarnMKeyProvisioningFrm* KeyFrame;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void UpdateLink();
  const TTarnMProfileSettings& FProfile;
  std::unique_ptr<TTarnMKeySettings> FKeys;
  bool FReadOnly = false;
};
