// The configuration modules registered without a hand-written module class (the signalling
// protocols, the call distribution, the conference servers and web chat), and the one call that
// registers every module's hand-written classes at start-up.
#pragma once

#include "KDBMirror_Acd.h"
#include "KDBMirror_Cas.h"
#include "KDBMirror_ConfServerSettings.h"
#include "KDBMirror_Isdn.h"
#include "KDBMirror_MfR2.h"
#include "KDBMirror_Webchat.h"

// The modules (each made, and fully loaded, on first use).
KDB_MfR2::TMfR2Module& MfR2Module();
KDB_Isdn::TIsdnModule& IsdnModule();
KDB_Cas::TCasModule& CasModule();
KDB_Acd::TAcdModule& AcdModule();
KDB_ConfServerSettings::TConfServerSettingsModule& ConfServerSettingsModule();
KDB_Webchat::TWebchatModule& WebchatModule();

// The three signalling-protocol modules, in the order MfR2, Isdn, Cas (once).
void RegisterPstnProtocolModules();
void RegisterAcdModule();
void RegisterConfServerSettingsModule();
void RegisterWebchatModule();

// Every module's hand-written classes and module class, in the registry's order (once each).
// The outbound dialer's module is registered by none: the registry never reloads it.
void RegisterConfigurationModules();
