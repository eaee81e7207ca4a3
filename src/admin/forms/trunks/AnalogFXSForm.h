// "Analog FXS": the FXS ports of this system and of its branch nodes (enabled, protocol, usage,
// profile, ringdown target, device identifier, SIP password), saved in one transaction, with the
// FXS profiles dialog; a wizard page variant; its UI-test wrapper.
#pragma once

#include "core/InitialWizardFrm.h"
#include "PSTNApply.h"

#include <memory>

class QLabel;
class QPushButton;
class QSplitter;
class TFXSAdapter;
class TProfileContainer;
class TframeTVVelmSlaves;
class TAnalogFXSMediator;
class TPSTNNodeBridge;
namespace VelmGrid {
class TVedavoGrid;
class TVedavoGridColumn;
}
namespace KDB_Circuits {
class t_fxs_circuit;
}

class TfrmAnalogInterfacesFXS : public TBaseWizardForm {
  Q_OBJECT
public:
  explicit TfrmAnalogInterfacesFXS(QWidget* owner = nullptr);
  ~TfrmAnalogInterfacesFXS() override;

  // Grid columns by tag.
  enum : int { colNo = 0, colVelmName = 1, colEnabled = 2, colProtocol = 3, colUsage = 4, colDeviceId = 5,
               colRingdown = 6, colExtension = 7, colPassword = 8, colProfile = 9 };

  TFXSAdapter& Adapter() const { return *FAdapter; }
  TProfileContainer& Profiles() const { return *FProfiles; }
  VelmGrid::TVedavoGridColumn* Column(int tag) const;
  bool EditAllowed() const;

  void InitLoad() override;
  bool GetReadOnly() override;
  bool IsSomethingChanged() override;
  void EnDisableEditControls() override;
  bool CheckData(bool quiet) override;
  // The first two enabled ports with one non-blank device identifier, as the error says it; empty
  // when there are none. Checked before saving on the VelmWren.
  QString DuplicateDeviceId() const;
  void SaveData(const TransactionDescription& transaction) override;
  // A cell was stored: the node of the port needs a restart.
  void CellStored(KDB_Circuits::t_fxs_circuit& circuit);
  // Header clicks on "Enabled" and "Usage" over the selected rows.
  void HeaderClick(int tag);
  void FXSSettingsClick();

  TframeTVVelmSlaves* frameTVVelmSlaves;
  QSplitter* splitter;
  QLabel* lblInfo;
  VelmGrid::TVedavoGrid* pvgAnalog;
  QPushButton* btnFXSSettings;

protected:
  bool event(QEvent* e) override;

private:
  void AdjustColumns();
  std::unique_ptr<TFXSAdapter> FAdapter;
  std::unique_ptr<TProfileContainer> FProfiles;
  // What the adapter was loaded from: unapplied edits told apart from a change stored elsewhere.
  PSTNApply::TLoadedPSTN FLoaded;
  std::unique_ptr<TAnalogFXSMediator> FMediator;
  std::unique_ptr<TPSTNNodeBridge> FNodes;
};

// The setup wizard's page of the same window.
class TfrmAnalogInterfacesFXSModal : public TfrmAnalogInterfacesFXS {
  Q_OBJECT
public:
  using TfrmAnalogInterfacesFXS::TfrmAnalogInterfacesFXS;
};

// Registers the window ("TfrmAnalogInterfacesFXS") and its wrapper.
void RegisterAnalogFXSForm();
