// PCM circuits as rows of the PCM table (47 texts in the table's column order) and back, the PCM
// configuration's voice-group numbering, and the PCM table over an adapter.
#pragma once

#include "GlobalCircuits.h"
#include "TableImage.h"

#include <memory>

class TPCMAdapter;
class TPSTNProtocolList;
class T_PSTN_ProfileContainer;

namespace PCMProvisioning {
using namespace KDB_Circuits;

QString CircuitTypeText(PCMCircuitTypeEnum type);
// The circuit's row; `systemName` is its node's display name.
TTableRow GetAsStrings(const TPCMCircuit& circuit, const QString& systemName, const T_PSTN_ProfileContainer* profiles);
// Reads a row into the circuit. A row that cannot be read is refused whole: the circuit is left
// as it was, "Wrong data type in PCM table" is shown, and false returned.
bool SetFromStrings(TPCMCircuit& circuit, const TTableRow& row, const T_PSTN_ProfileContainer* profiles);
// The protocols a circuit may run: by its configuration's circuit type and its voice type.
const TPSTNProtocolList& ProtocolList(const TPCMCircuit& circuit);
// The display name of the circuit's protocol in its protocol list (empty when not there); setting
// stores the name whose display is the text (empty when none).
QString GetPrtDisplay(const TPCMCircuit& circuit);
void SetPrtDisplay(TPCMCircuit& circuit, const QString& display);
// False for a present, enabled circuit with more than 10 used time slots on a model that has the
// single-trunk interface but not full PCM. TPCMCircuit::CheckErrors warns of it.
bool CheckSTETimeSlotsCountLimit(const TPCMCircuit& circuit);
}  // namespace PCMProvisioning

// The PCM table of an adapter's circuits (row r is circuit r - 1), with the rules' protocol lists
// from the system, retentive, loaded.
std::unique_ptr<TPCMTableImage> MakePCMTableImage(TPCMAdapter& adapter, const T_PSTN_ProfileContainer* profiles);
