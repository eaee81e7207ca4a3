// Library routines the core tests hand to the program and velmsim's file areas, from a unit of
// their own: the library's and velmsim's headers and the program's connection header declare the
// same system-type names.
#pragma once

#include "core/FMThread.h"

#include <string>

class Velmsim;

struct TPackageRoutines {
  TSendRPMProc Send;
  TAsyncSigCheckProc Check;
  TGetAsyncStatusProc Status;
};
// The package upload, signature check and status of the file manager.
TPackageRoutines LibraryPackageRoutines();
// The update application's installer object on its direct port.
void LibraryInstallerStart(const char* address);
void LibraryInstallerFinish();

// velmsim's file areas: the file manager's, or the streamer's when `streamer`.
bool SimMakeDir(Velmsim& sim, int area, const std::string& name);
bool SimPutFile(Velmsim& sim, bool streamer, int area, const std::string& name, const std::string& data);
// The file's bytes, or "<missing>".
std::string SimGetFile(Velmsim& sim, bool streamer, int area, const std::string& name);
// The folder of uploaded packages.
std::string SimPackageDir(Velmsim& sim);
