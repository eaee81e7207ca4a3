// Device types as the loaded device plug-ins report them (kept apart from the server records,
// whose option enumeration the plug-in interface also declares).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Loads the device plug-ins of a folder ("DP_*.plg").
void LoadDevicePlugins(const QString& folder);
// The plug-ins of the program folder's DevicePlugins/; all of them unloaded, last loaded first.
void LoadProgramDevicePlugins();
// What the plug-in host was told before loading: the "Debug" start mode, analog circuits.
bool PluginHostDebugMode();
bool PluginHostModelHasAnalogCircuits();
void UnloadDevicePlugins();
// The files of the loaded plug-ins, in loading order.
QStringList LoadedDevicePluginFiles();
// A loaded plug-in module serves the type.
bool DeviceTypeServed(const QString& type);
// The type has an analog line, resp. uses device profiles (the feature lists); replaceable for tests.
std::function<bool(const QString&)>& DeviceTypeIsAnalog();
std::function<bool(const QString&)>& DeviceTypeHasProfile();
