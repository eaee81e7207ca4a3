// The program's main sequence, from process start to exit.
#pragma once

#include <QString>

#include <exception>

int RunVelmAdmin(int argc, char** argv);

bool CheckDllVersion();
void ShowSplash(int steps);
void SplashStep();
void HideSplash();
bool SplashVisible();
void AdminUIFini();
// True for the exceptions the program reports itself (a lost system connection, a file that
// cannot be created): the exception dump leaves them out.
bool ExpectedExceptionFilter(const std::exception& e);
// Installs ExpectedExceptionFilter as the main window's exception filter.
void InitEurekaEvents();
QString GetHelpFileName();
void RegisterMainWrapper();
// Registers the host's message box, dialogs and the report of the library's failed run-time
// checks ("Debug subsystem") with the library.
void RegisterHostUI();
// What RegisterHostUI registers.
struct ADM_UpdateHostUI;
const ADM_UpdateHostUI& HostUpdateUI();
// Shows the failed run-time checks of the program's own base layer as the library's are shown.
void InstallAssertReport();
// Routes the program's debug lines to the library's debug groups.
void InstallDebugSink();
// Fills what the shared small dialogs ask of the program (start-up).
void InstallSmallDialogsHost();
// The main window's calls into the group model and the circuit poller.
void InstallMainFormModels();
