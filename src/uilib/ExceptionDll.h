// Reports to the host's exception callback.
#pragma once

#include <cstdint>

#include "esl/ESL_Debug.h"
#include "uilib/VelmUILibA.h"

// Logs, formats "%s [%s :%d]" with the file name part of `file` and passes the text on.
void ReportExceptionToHost(const char* file, int line, const char* message,
                           std::int32_t error_class, void* context);
// Passes the text unchanged; a null text becomes "Unknown exception".
void PassExceptionToHost(const char* message, std::int32_t error_class, void* context);

// The file name part of a path (the text after the last '/').
const char* file_name_part(const char* path);

ESL_DEFINE_DEBUG_GROUP(ExceptionDll);
