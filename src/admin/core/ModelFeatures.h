// What each system model offers, for the connected system's type.
#pragma once

enum TModelFeature : int {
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

// The feature for a system type (-1..9); false outside the table.
bool ModelHasFeature(TModelFeature feature, int systemType);
// The feature for the connected system.
bool HasFeature(TModelFeature feature);
bool ThisModelSupportsCluster();
bool ThisModelSupportsCleanInstall();
