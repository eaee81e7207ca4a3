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
class QLineEdit;
class QLabel;
class QPushButton;
class TKeysMediator;
class TExpModuleMediator;
class QTabBar;
namespace VelmGrid {
class TVedavoGrid;
}

enum TKeyColumn : int { kcKey = 0, kcUseProfile, kcType, kcLabel, kcValue, kcLine };
enum TModuleColumn : int { mcNum = 0, mcEnable, mcModel, mcKeys };
// What a Line key of a labelled-key model does on the phone.
enum TTarnMLineMode : int { lmNormal, lmLocked, lmAutoFocus };

class TTarnMKeyProvisioningFrm : public QFrame {
  Q_OBJECT
 public:
  explicit TTarnMKeyProvisioningFrm(QWidget* parent = nullptr);
  ~TTarnMKeyProvisioningFrm() override;

  // The profile whose model, lines and park range the keys follow; fills the template combo.
  void SetProfileSettings(const TTarnMProfileSettings* settings);
  // Edits these keys (the profile's own, or the device dialog's copy); the phone keys show first.
  void SetKeys(TTarnMKeySettings* keys);
  // Forgets the profile's settings and keys (the profile is no longer shown); until the next
  // SetProfileSettings / SetKeys nothing is read from them.
  void Release();
  // Closes the grids' cell editors, keeping what was typed.
  void HideGridEditors();
  // Stores an open key cell's text into its key (before the grid shows other keys).
  void CommitKeyEdit();
  void UpdateControls();
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on);
  // The device dialog shows "Use Profile" and the link back to the profile's keys.
  void SetDeviceMode(bool on);
  bool DeviceMode() const { return FDeviceMode; }
  bool AllowChangeExpModules() const { return FAllowChangeExpModules; }
  void SetAllowChangeExpModules(bool on);
  std::function<void()> OnChange;

  TTarnMModel Model() const;
  // The profile has at least one expansion module.
  bool HasExpansionModules() const;
  TKeyGroup KeyGroup() const { return FGroup; }
  void SelectGroup(TKeyGroup group);
  int CurrentModule() const { return FModule; }
  void SelectModule(int index);
  // The keys shown: the phone keys, or the selected enabled module's (null otherwise).
  TTarnMKeyList* CurrentKeys() const;
  // Keys of one page: 20 for modules, else the model's key count.
  int KeyCount() const;
  // Rows of the key grid: the keys and, past a page, the page header rows.
  int RowCount() const;
  // The key index of a row; -1 outside, 0 never for headers.
  int RowToIndex(int row) const;
  int IndexToRow(int index) const;
  // 2 or 3 for a page header row, else 0.
  int HeaderPage(int row) const;

  QString CellText(int row, TKeyColumn col) const;
  bool IsCellEnabled(int row, TKeyColumn col) const;
  // Writes a cell as its editor does (then the change event).
  void SetCellValue(int row, TKeyColumn col, const QString& text);
  // The template choices offered (their sets as item values) and choosing one.
  void ChooseKeySet(int comboIndex);
  // The template combo: one item per offered set, the set as the item's value.
  void FillPredefinedKeySetCombo();
  // The type and line editors of a key filled with its choices.
  void FillKeyTypeCombo(int row);
  void FillKeyLineCombo(int row);
  // The type, line and line-mode choices of a key.
  QStringList KeyTypeChoices(int row) const;
  QStringList KeyLineChoices(int row) const;
  QStringList LineModeChoices(int row) const;
  bool HasLineMode(int row) const;
  // A Park Slot key on a system with a park range: its value is chosen from cbParkSlots.
  bool ParkSlotValue(int row) const;
  static constexpr int kKeyLabelMax = 15;
  void FillParkSlots();
  TTarnMLineMode LineModeOf(int row) const;
  bool CanMove(int row, int delta) const;
  bool MoveKey(int row, int delta);
  int CurrentRow() const;
  void SetCurrentRow(int row);

  QString ModuleCellText(int row, TModuleColumn col) const;
  bool ModuleCellEnabled(int row, TModuleColumn col) const;
  void SetModuleCell(int row, TModuleColumn col, const QString& text);

  QTabBar* tcKeys;
  QWidget* pnlExpModule;
  VelmGrid::TVedavoGrid* pvgExpansionModule;
  QLabel* lblModuleKeys;
  QComboBox* cbExpansionModel;
  QWidget* pnlKeyTemplate;
  VelmGrid::TVedavoGrid* pvgSoftKeys;
  QComboBox* cbPredefinedKeySet;
  QLabel* lnkDeriveKeySet;
  QCheckBox* chbKeyAlert;
  QPushButton* btnMoveUp;
  QPushButton* btnMoveDown;
  QComboBox* cbKeyType;
  QComboBox* cbKeyLine;
  QComboBox* cbLineValueForDogwood;
  QComboBox* cbParkSlots;  // a Park Slot key's value: the system's park slots
  QLineEdit *edKeyLabel, *edKeyValue;
  std::function<void()> OnDeriveKeySet;

 private:
  friend class TKeysMediator;
  friend class TExpModuleMediator;
  void Changed();
  void EnDisableControls();
  void RebuildTabs();
  void ShowGroup();
  void FillExpansionModelCombo();
  TTarnMKey* KeyAt(int row) const;
  bool LabelledLineKey(const TTarnMKey& k) const;
  // Programmable keys of one page: the model's count, 6 for modules.
  int ProgrammablePerPage() const;
  bool IsLockedKey(int index) const;
  bool BeforeLastProgrammable(int index) const;
  int LineModeNumber(TTarnMLineMode mode) const;
  // A locked line key repeats every page; an unlocked one clears its copies.
  void CopyLockedOnward(int index);
  void ClearCopiesOnward(int index);

  const TTarnMProfileSettings* FProfileSettings = nullptr;
  TTarnMKeySettings* FKeys = nullptr;
  bool FReadOnly = false;
  bool FDeviceMode = false;
  bool FAllowChangeExpModules = false;
  TKeyGroup FGroup = kgPhone;
  int FModule = 0;
  int FSilentMode = 0;
  int FLastKeyRow = -1;  // the key row selected last, to pass a header row the way it was reached
  std::unique_ptr<TKeysMediator> FMediator;
  std::unique_ptr<TExpModuleMediator> FModuleMediator;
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
