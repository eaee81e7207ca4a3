/*
 * Saves the router's configuration and then broadcasts the change message.
 */
#include "forms/network/SWRConsts.h"

#include "core/InternMessages.h"
#include "uilib/router/SWR_Exports.h"

void SaveSWRConfig() {
  SWR_Config_Save();
  NotifyAllForms(kSwrConfigChangedMsg, 0, 0);
}
