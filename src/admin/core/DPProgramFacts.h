// Installs the program's facts for the device plug-in servants (at start-up, after login).
#pragma once

void InstallDPProgramFacts();
