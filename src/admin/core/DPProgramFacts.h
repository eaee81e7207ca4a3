// Installs the program's facts for the device plug-in servants (at start-up, after login).
#pragma once

#include <QStringList>

void InstallDPProgramFacts();

// Every address (dotted) of every interface of the connected system that has IP routing, the
// interfaces in the system's order or from the last to the first.
QStringList RoutedAddresses(bool lastInterfaceFirst);
