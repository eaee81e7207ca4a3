// The UI-test wrappers of the call-group area.
#pragma once

void RegisterCallGroupsWrappers();
void RegisterACDConfigWrapper();
