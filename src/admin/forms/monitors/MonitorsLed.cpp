/*
 * Hands each call straight to its SC_ function in the control library.
 */
#include "MonitorsLed.h"

#include "uilib/control/ControlExports.h"

void MonitorsGetLEDStatus(TLED_LEDs_Status* status) { SC_GetLEDstatus(status); }
void MonitorsClearLEDStatus() { SC_ClearLEDstatus(); }
