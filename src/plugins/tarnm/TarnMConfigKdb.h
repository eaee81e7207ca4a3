// Reads TarnM settings from the settings tree kept in a profile's or device's Custom text.
#pragma once

#include "KDBDataTree.h"
#include "TarnMSettings.h"

// False for a new profile (no "Model" field): the settings then take their defaults.
bool TarnMReadProfile(TKDBDataValue* root, TTarnMProfileSettings& s);
void TarnMReadDevice(TKDBDataValue* root, TTarnMDeviceSettings& s);
// Write the settings into the tree (fields already there are overwritten, others kept).
void TarnMWriteProfile(TKDBDataValue* root, const TTarnMProfileSettings& s);
void TarnMWriteDevice(TKDBDataValue* root, const TTarnMDeviceSettings& s);

// "ProgrammableKeys": the phone keys and the expansion modules.
void TarnMLoadKeys(TKDBDataValue* root, TTarnMKeySettings& keys, bool labelled);
void TarnMSaveKeys(TKDBDataValue* root, const TTarnMKeySettings& keys);
// The phone's factory passwords, read from the plug-in's settings ("DP_TarnM/DefaultUserPassword",
// "DP_TarnM/DefaultAdminPassword"); empty when not configured.
TTarnMPasswordDefaults TarnMPasswordDefaults();
