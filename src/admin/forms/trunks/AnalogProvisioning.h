// FXO line calibration: a port's gain and echo-return adjustments requested from the system,
// followed by polling, and their results stored in the port's configuration; the texts the
// windows show for a port's calibration.
#pragma once

#include "GlobalCircuits.h"

#include <QString>

namespace FXOCalibration {
using namespace KDB_Circuits;

QString CalibrationProgressText(std::int32_t progress);
bool IsFailure(std::int32_t progress);  // 11 to 17
bool IsDone(std::int32_t progress);     // RXGA_DONE or ERA_DONE

// The port's voice group exists in its configuration (the port's parent).
bool CanBeCalibrated(const TFXOCircuit& port);
inline bool IsCalibrating(const TFXOCircuit& port) { return port.Calibr_Handle > 0; }
void SetCalibrationParams(TFXOCircuit& port, const TCalibrParams& params);
// Starts the first step the parameters ask for (an assertion when they ask for none).
void Calibrate(TFXOCircuit& port);
void RequestGA_Adjustmest(TFXOCircuit& port);
void RequestERA_Adjustmest(TFXOCircuit& port, std::int32_t gain);
// One polling step; false when the port's whole calibration is to stop.
bool UpdateCalibrationProgress(TFXOCircuit& port);
void RequestRxGaResult(TFXOCircuit& port);
void RequestERAResult(TFXOCircuit& port);
// The run's result into the stored one (and the found gain into rx_gain).
void StoreCalibrationResult(TFXOCircuit& port);
// The port shows as not calibrated.
void ResetCalibration(TFXOCircuit& port);
// The board the port sits on; unknown when the library cannot say.
CalBrdType CalBoardType(const TFXOCircuit& port);
// The run's register settings and levels into a stored result, dated now.
void AssignCalibr(t_calibration_result& stored, const TCalibrGAResult& ga, const TCalibrERAResult& era,
                  const TCalibrParams& actions);

// Every calibrating port of the configuration stops (all handles in one request).
void StopCalibration(TFXOConfiguration& config);
// Stores the accepted, finished results of the ports that are not calibrating.
void StoreCalibrationResults(TFXOConfiguration& config);

// Texts of the windows.
QString CalibrDateText(const TFXOCircuit& port);
QString CalibrSummary(const TFXOCircuit& port);
QString TempCalResSummary(const TFXOCircuit& port);
QString BeforeCalibrSummary(const TFXOCircuit& port);
inline QString CalibrationProgress(const TFXOCircuit& port) { return CalibrationProgressText(port.Cal_Progress); }
}  // namespace FXOCalibration
