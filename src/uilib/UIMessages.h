// Messages to the host: the registered sink stands where the receiver window stood.
#pragma once

#include <cstdint>

#include "esl/ESL_Debug.h"
#include "uilib/VelmUILibA.h"

void set_message_sink(ADM_MessageSink sink, void* context);

// Hands the message to the host's sink. False when no sink is registered or the sink refused
// it; the caller then still owns any record passed in lParam. Note the order of the arguments.
bool SendMessage2UIReceiver(std::uint32_t message, std::intptr_t lParam, std::uintptr_t wParam);

ESL_DEFINE_DEBUG_GROUP(UIServer);
