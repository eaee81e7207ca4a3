// The UI-test requests of the library on the program's side: one request is dispatched to the
// wrapper of its window, answered into the library's record and signalled; the registration of
// the running program with the test controller.
#pragma once

// `data` is the library's HosterUTCData, `params` its cparm record.
void ParseUTCMessage(void* data, void* params);
bool IsUTCMode();
int GetUTCInstance();
void EnforceUTCMode(int instance);
// Registers with the controller when in UI-test mode; a failure is shown once.
void ConnectToUTC();
