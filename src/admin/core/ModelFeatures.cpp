/*
 * Answers which features the connected system offers, by looking up its type in a constant table
 * with one row per feature and one column per type. The ThisModel... functions ask for the system
 * type on each call and keep no copy, so their answers follow the current type. Cluster support
 * and clean install need more than the table: for one type they also depend on the system mode,
 * and clean install on cluster membership too. Lookups index the table directly by feature, which
 * is why the row order is checked both at compile time and at start-up.
 */
#include "core/ModelFeatures.h"

#include "core/ClusterStatus.h"
#include "core/VelmConnection.h"

#include <QtGlobal>

namespace {

// Columns: system types -1 (unknown) to 9.
constexpr TSupportedFeatures ModelFeatureTable[ModelFeatureCount] = {
    {SupportsCluster, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {SupportsGroup, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsConfServer, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {HasVelmWrenSlaves, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {PlaysSystemSounds, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {CanDownLoadSoftwareFromVelm, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {SupportsLanguagePacks, {0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1}},
    {RunsMySQL, {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1}},
    {HasAnalogCircuits, {0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1}},
    {Has35Jack, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
    {SupportsCodecs, {0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1}},
    {HasCallRecording, {0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1}},
    {HasNumberAssociations, {0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1}},
    {NeedsRebootAfterExtIPChange, {0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsReports, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsChangeLogin, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsLocations, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsBandwidthManagement, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsAnalogInterfacesFXS, {0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1}},
    {SupportsAnalogInterfacesFXO, {0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1}},
    {SupportsPCMInterfaces, {0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1}},
    {SupportsSPM, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsFirewallNNAT, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsVPN, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsBRIInterfaces, {0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0}},
    {SupportsALG, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsUserManagement, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsVoiceXML, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsDBBackup, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsArchive, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsMultipleLanguages, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsDeviceStatus, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsPhoneNumbers, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsInterfaces, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsRoutes, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    {SupportsSIPProxies, {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
    {SupportsFXSSIPPassword, {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
    {HasAnalogAudioOut, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
    {HasRTPIP, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {SupportsFax, {0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1}},
    {SupportSTEbutNotPCM, {0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0}},
    {SupportsVelmmobile, {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1}},
    {SupportsPowerManagement, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
    {SupportsCircuitStatus, {0, 0, 1, 1, 1, 0, 0, 1, 1, 0, 1}},
    {SupportsHardwareMonitor, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}},
    {SupportsCleanInstall, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}},
    {SupportsClockSource, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}},
};

// ModelHasFeature takes the row by index and never searches, so a swapped row would silently
// answer for another feature. A row missing at the end is caught as well: it is filled with zeros,
// so its f is 0 and differs from its index.
constexpr bool RowsInOrder() {
  for (int i = 0; i < ModelFeatureCount; ++i)
    if (ModelFeatureTable[i].f != i) return false;
  return true;
}
static_assert(RowsInOrder(), "every row of the model feature table stands at its feature's position");

// The same check at start-up, for a table that a later edit builds at run time.
[[maybe_unused]] const bool kTableChecked = [] {
  // Runs during static initialization, before main; qFatal then ends the program. The table is
  // constexpr and therefore already filled at that point.
  if (!ModelFeatureTableIsConsistent()) qFatal("Assertion failure (model feature table)");
  return true;
}();

// System type 9 is the last column of the table, at index 10.
constexpr int kFinch = 9;
constexpr int kRavenMode = 4;

// Both values are needed: mode 4 on any other type does not count.
bool IsRaven(int type, int mode) { return type == kFinch && mode == kRavenMode; }

}  // namespace

bool ModelFeatureTableIsConsistent() {
  for (int i = 0; i < ModelFeatureCount; ++i)
    if (ModelFeatureTable[i].f != i) return false;
  return true;
}

// Column 0 stands for type -1, hence the shift by one: Has35Jack for type 1 reads s[2], which is
// 1, and for type 2 reads s[3], which is 0. Type 10 would read past the row, so types outside -1
// to 9 are refused first. Column 0 holds 0 in every row, so an unknown type has no features.
bool ModelHasFeature(TModelFeature feature, int systemType) {
  if (feature >= ModelFeatureCount || systemType < -1 || systemType > 9) return false;
  return ModelFeatureTable[feature].s[systemType + 1];
}

bool HasFeature(TModelFeature feature) { return ModelHasFeature(feature, GetSystemType()); }

// In the table only type 1 supports clusters. Type 9 has a 0 there and qualifies through its mode
// alone: (9, 4) is true, (9, 0) is false.
bool ModelSupportsCluster(int systemType, int systemMode) {
  if (ModelHasFeature(SupportsCluster, systemType)) return true;
  return IsRaven(systemType, systemMode);
}

// The table can only be narrowed here, not widened: type 8 has a 0 and is refused whatever its
// mode. For type 9 in mode 4 the answer becomes false once inCluster reports true; with a null
// inCluster that question is skipped and the table's yes stands. Other types never cause the call.
bool ModelSupportsCleanInstall(int systemType, int systemMode, bool (*inCluster)()) {
  if (!ModelHasFeature(SupportsCleanInstall, systemType)) return false;
  return !(IsRaven(systemType, systemMode) && inCluster && inCluster());
}

// Follows the same rule as ModelSupportsCluster, written out so that the mode need not be fetched
// beforehand; a change to the rule belongs in both.
bool ThisModelSupportsCluster() {
  // The mode is asked only when the row says no and the type may be the VelmRaven edition.
  const int type = GetSystemType();
  if (ModelHasFeature(SupportsCluster, type)) return true;
  return type == kFinch && GetSystemMode() == kRavenMode;
}

bool ThisModelSupportsCleanInstall() {
  const int type = GetSystemType();
  // Tested before the call below, which tests it again, so that a type without the feature costs
  // no mode query.
  if (!ModelHasFeature(SupportsCleanInstall, type)) return false;
  // The 0 passed for other types has no effect, since IsRaven rejects them whatever the mode.
  // Am_I_In_Cluster is handed over as a function, not as a result, so it runs only when the answer
  // depends on it.
  return ModelSupportsCleanInstall(type, type == kFinch ? GetSystemMode() : 0, &Am_I_In_Cluster);
}

// From here on the table alone decides; neither mode nor cluster membership plays a part.
bool ThisModelSupportsGroup() { return HasFeature(SupportsGroup); }
bool ThisModelPlaysSystemSounds() { return HasFeature(PlaysSystemSounds); }
bool ThisModelSupportsLanguagePacks() { return HasFeature(SupportsLanguagePacks); }
bool ThisModelRunsMySQL() { return HasFeature(RunsMySQL); }
bool ThisModelHasAnalogCircuits() { return HasFeature(HasAnalogCircuits); }
bool ThisModelHas35Jack() { return HasFeature(Has35Jack); }
bool ThisModelSupportsCodecs() { return HasFeature(SupportsCodecs); }
bool ThisModelHasCallRecording() { return HasFeature(HasCallRecording); }
bool ThisModelHasNumberAssociations() { return HasFeature(HasNumberAssociations); }
// False for types 0 and 4 as well as for an unknown type; true for all others.
bool ThisModelNeedsRebootAfterExtIPChange() { return HasFeature(NeedsRebootAfterExtIPChange); }
bool ThisModelSupportsChangeLogin() { return HasFeature(SupportsChangeLogin); }
bool ThisModelSupportsLocations() { return HasFeature(SupportsLocations); }
bool ThisModelSupportsBandwidthManagement() { return HasFeature(SupportsBandwidthManagement); }
bool ThisModelSupportsAnalogInterfacesFXS() { return HasFeature(SupportsAnalogInterfacesFXS); }
bool ThisModelSupportsAnalogInterfacesFXO() { return HasFeature(SupportsAnalogInterfacesFXO); }
bool ThisModelSupportsPCMInterfaces() { return HasFeature(SupportsPCMInterfaces); }
bool ThisModelSupportsSPM() { return HasFeature(SupportsSPM); }
bool ThisModelSupportsFirewallNNAT() { return HasFeature(SupportsFirewallNNAT); }
bool ThisModelSupportsVPN() { return HasFeature(SupportsVPN); }
bool ThisModelSupportsBRIInterfaces() { return HasFeature(SupportsBRIInterfaces); }
bool ThisModelSupportsALG() { return HasFeature(SupportsALG); }
bool ThisModelSupportsUserManagement() { return HasFeature(SupportsUserManagement); }
bool ThisModelSupportsVoiceXML() { return HasFeature(SupportsVoiceXML); }
bool ThisModelSupportsDBBackup() { return HasFeature(SupportsDBBackup); }
bool ThisModelSupportsArchive() { return HasFeature(SupportsArchive); }
bool ThisModelSupportsMultipleLanguages() { return HasFeature(SupportsMultipleLanguages); }
bool ThisModelSupportsDeviceStatus() { return HasFeature(SupportsDeviceStatus); }
bool ThisModelSupportsPhoneNumbers() { return HasFeature(SupportsPhoneNumbers); }
bool ThisModelSupportsInterfaces() { return HasFeature(SupportsInterfaces); }
bool ThisModelSupportsRoutes() { return HasFeature(SupportsRoutes); }
// Only types 2 and 5 have this, the same two as in the row for the FXS SIP password.
bool ThisModelSupportsSIPProxies() { return HasFeature(SupportsSIPProxies); }
bool ThisModelSupportsFXSSIPPassword() { return HasFeature(SupportsFXSSIPPassword); }
bool ThisModelHasAnalogAudioOut() { return HasFeature(HasAnalogAudioOut); }
bool ThisModelHasRTPIP() { return HasFeature(HasRTPIP); }
bool ThisModelSupportsFax() { return HasFeature(SupportsFax); }
// Not the opposite of ThisModelSupportsPCMInterfaces: types 3, 6 and 7 have a 1 in both rows, so
// test each feature by its own function.
bool ThisModelSupportSTEbutNotPCM() { return HasFeature(SupportSTEbutNotPCM); }
bool ThisModelSupportsVelmmobile() { return HasFeature(SupportsVelmmobile); }
bool ThisModelSupportsPowerManagement() { return HasFeature(SupportsPowerManagement); }
bool ThisModelSupportsCircuitStatus() { return HasFeature(SupportsCircuitStatus); }
// Type 4 has a 1 in only three rows: this one, clean install and clock source. Type 8 is the
// reverse case, with a 0 in these three.
bool ThisModelSupportsHardwareMonitor() { return HasFeature(SupportsHardwareMonitor); }
bool ThisModelSupportsClockSource() { return HasFeature(SupportsClockSource); }
