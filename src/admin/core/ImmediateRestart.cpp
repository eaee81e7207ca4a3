// The immediate restart of the system, ignoring every running task.
#include "core/ConnectionLost.h"
#include "core/MainForm.h"
#include "core/SystemController.h"
#include "core/UTCResident.h"

#include "IPC_SystemTypes.h"
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort

void ImediateRestartIgnoreEverything(int /*node*/) {
  try {
    DisableAllForms();
  } catch (...) {
    // the restart is asked for in any case
  }
  SCAPPM_SystemRestart(ST_IMMEDIATE);
  if (IsUTCMode() && !Is_Simulator())
    if (TMainForm* f = MainForm()) f->close();
}
