// Operations over every central device profile through the device plug-ins: which profiles use
// a system parameter value, and the mass update after a system parameter changed.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "core/DevicePluginCalls.h"

// Names of the central profiles whose plug-in uses the value (in list order); true when any does.
bool DPMod_IsConfigParameterUsedByDeviceProfiles(std::int32_t parameter, const QString& value, std::uint32_t data,
                                                 QStringList& names);
// Lets every profile's plug-in follow the changes; the profiles it changed (and the devices they
// ask to be stored again) are stored in one transaction, then every window is told. Nothing is
// stored, shown or sent when no plug-in changed a profile. A server error closes the transaction
// without the changes and reaches the caller.
void DPMod_UpdateVelmConfigInAllDeviceProfiles(const std::vector<TDPConfigChange>& changes);
