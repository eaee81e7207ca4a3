// VelmUIUpd.dll: the companion of the update user interface, lying beside it: the program's
// receiver and the update agent's state.
#pragma once

#include <cstdint>

#define VELM_UIUPD_API extern "C" __attribute__((visibility("default")))

VELM_UIUPD_API void UIUpd_SetReceiver(void* window);
// Posts the message to the receiver; false when there is none or it refused.
VELM_UIUPD_API bool UIUpd_Post(std::uint32_t message);
// Whether the system at `host` (the connected one) has its update waiting for the user interface.
VELM_UIUPD_API bool UIUpd_AgentReady(const char* host);
