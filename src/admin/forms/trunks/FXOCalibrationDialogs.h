// The two dialogs of FXO line calibration: "Initiate Analog Calibration" asks for the lines and
// the steps, "FXO Calibration Progress" follows the running calibrations on the monitor tick, lets
// the administrator accept results and stops the process.
#pragma once

#include "core/MessageDlg.h"
#include "GlobalCircuits.h"
#include "grid/StrictVelmControls.h"

#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
namespace VelmGrid {
class TVedavoGrid;
}

class TdlgFXOCalibrationParams : public TVelmDialog {
  Q_OBJECT
public:
  // `maxLines`: the FXO ports of this system (8 when not given).
  explicit TdlgFXOCalibrationParams(QWidget* owner, int maxLines = 8);
  void SetLines(int from, int to);
  int LinesFrom() const;
  int LinesTo() const;
  // What the administrator chose.
  KDB_Circuits::TCalibrParams Params() const;
  // Start needs a step, and the number each chosen step dials.
  void UpdateControls();

  QSpinBox *seLinesFrom, *seLinesTo;
  QCheckBox *chbGA, *chbERA;
  QLabel *lblNumToCall, *lblBreakTone;
  VelmGrid::TPhoneEdit *speNumToCall, *speBreakTone;
  QGroupBox* gbGAFails;
  QRadioButton *rbCalibrate, *rbSkip, *rbStop;
  QPushButton *btnSend, *BitBtn1, *btnHelp;

protected:
  void showEvent(QShowEvent* e) override;
};

class TCalibrationMediator;

class TdlgFXOCalibrationProgress : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgFXOCalibrationProgress(QWidget* owner);
  ~TdlgFXOCalibrationProgress() override;
  // The rows: the ports of the configuration calibrating now (kept for the dialog's life).
  void SetFXOConfig(KDB_Circuits::TFXOConfiguration* config);
  int RowCount() const { return int(FRows.size()); }
  KDB_Circuits::TFXOCircuit* RowCircuit(int row) const;
  // One monitor tick: every port still calibrating takes a polling step.
  void Poll();
  // A failed port cannot be accepted.
  void SetAccepted(int row, bool accepted);
  bool AnyCalibrating() const;
  void UpdateButtons();
  void StopCancelClick();
  // Escape and the close box: as the cancel button ("Stop Calibration" asks first).
  void reject() override;

  VelmGrid::TVedavoGrid* pvgProgress;
  QPushButton *btnAccept, *btnStopCancel, *btnHelp;

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  KDB_Circuits::TFXOConfiguration* FConfig = nullptr;
  std::vector<int> FRows;  // indexes in the configuration's port list
  std::unique_ptr<TCalibrationMediator> FMediator;
};

// The dialogs' UI-test wrappers.
void RegisterFXOCalibrationWrappers();
