// What each system model offers, for the connected system's type: one fixed table, one query per
// feature.
#pragma once

#include <cstdint>

enum TModelFeature : std::uint8_t {
  SupportsCluster, SupportsGroup, SupportsConfServer, HasVelmWrenSlaves, PlaysSystemSounds,
  CanDownLoadSoftwareFromVelm, SupportsLanguagePacks, RunsMySQL, HasAnalogCircuits, Has35Jack,
  SupportsCodecs, HasCallRecording, HasNumberAssociations, NeedsRebootAfterExtIPChange,
  SupportsReports, SupportsChangeLogin, SupportsLocations, SupportsBandwidthManagement,
  SupportsAnalogInterfacesFXS, SupportsAnalogInterfacesFXO, SupportsPCMInterfaces, SupportsSPM,
  SupportsFirewallNNAT, SupportsVPN, SupportsBRIInterfaces, SupportsALG, SupportsUserManagement,
  SupportsVoiceXML, SupportsDBBackup, SupportsArchive, SupportsMultipleLanguages,
  SupportsDeviceStatus, SupportsPhoneNumbers, SupportsInterfaces, SupportsRoutes,
  SupportsSIPProxies, SupportsFXSSIPPassword, HasAnalogAudioOut, HasRTPIP, SupportsFax,
  SupportSTEbutNotPCM, SupportsVelmmobile, SupportsPowerManagement, SupportsCircuitStatus,
  SupportsHardwareMonitor, SupportsCleanInstall, SupportsClockSource, ModelFeatureCount
};

// One row of the table: the feature and, per system type -1..9, whether that type has it.
struct TSupportedFeatures {
  TModelFeature f;
  bool s[11];
};

// The row of a feature for a system type (-1..9); false for a type outside the table.
bool ModelHasFeature(TModelFeature feature, int systemType);
// The row for the connected system's type (asked again on every call).
bool HasFeature(TModelFeature feature);
// True when every row's feature equals its position (checked once at start-up).
bool ModelFeatureTableIsConsistent();

// The two queries that look beyond the row: a VelmFinch system in the VelmRaven mode supports the
// cluster; a VelmRaven cluster member gets no clean install. `inCluster` is asked only when the
// row and the edition leave the answer open.
bool ModelSupportsCluster(int systemType, int systemMode);
bool ModelSupportsCleanInstall(int systemType, int systemMode, bool (*inCluster)());

// The connected system.
bool ThisModelSupportsCluster();
bool ThisModelSupportsGroup();
bool ThisModelPlaysSystemSounds();
bool ThisModelSupportsLanguagePacks();
bool ThisModelRunsMySQL();
bool ThisModelHasAnalogCircuits();
bool ThisModelHas35Jack();
bool ThisModelSupportsCodecs();
bool ThisModelHasCallRecording();
bool ThisModelHasNumberAssociations();
bool ThisModelNeedsRebootAfterExtIPChange();
bool ThisModelSupportsChangeLogin();
bool ThisModelSupportsLocations();
bool ThisModelSupportsBandwidthManagement();
bool ThisModelSupportsAnalogInterfacesFXS();
bool ThisModelSupportsAnalogInterfacesFXO();
bool ThisModelSupportsPCMInterfaces();
bool ThisModelSupportsSPM();
bool ThisModelSupportsFirewallNNAT();
bool ThisModelSupportsVPN();
bool ThisModelSupportsBRIInterfaces();
bool ThisModelSupportsALG();
bool ThisModelSupportsUserManagement();
bool ThisModelSupportsVoiceXML();
bool ThisModelSupportsDBBackup();
bool ThisModelSupportsArchive();
bool ThisModelSupportsMultipleLanguages();
bool ThisModelSupportsDeviceStatus();
bool ThisModelSupportsPhoneNumbers();
bool ThisModelSupportsInterfaces();
bool ThisModelSupportsRoutes();
bool ThisModelSupportsSIPProxies();
bool ThisModelSupportsFXSSIPPassword();
bool ThisModelHasAnalogAudioOut();
bool ThisModelHasRTPIP();
bool ThisModelSupportsFax();
bool ThisModelSupportSTEbutNotPCM();
bool ThisModelSupportsVelmmobile();
bool ThisModelSupportsPowerManagement();
bool ThisModelSupportsCircuitStatus();
bool ThisModelSupportsHardwareMonitor();
bool ThisModelSupportsCleanInstall();
bool ThisModelSupportsClockSource();
