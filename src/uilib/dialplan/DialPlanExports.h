// Exported dial-pattern functions. They make no remote call and report failures by their
// results; nothing is thrown across them.
#pragma once

#include "platform/VelmExport.h"

using TP_PatternHandle = void*;

// Reparses the image with `pattern`, creating it when `*image` is null. On failure frees the
// image, clears the handle and returns null.
VELM_EXTERN_C_API TP_PatternHandle TP_UpdatePatternImage(TP_PatternHandle* image, const char* pattern);
VELM_EXTERN_C_API bool TP_MatchPhone(TP_PatternHandle image, const char* number);
VELM_EXTERN_C_API void TP_FreePatternImage(TP_PatternHandle image);
// 0 no overlap, 1 partially hidden, 2 the first is a sub-pattern of the second, 3 the second is
// hidden by the first (also for equal patterns).
VELM_EXTERN_C_API int TP_PatternOverlap(const char* first, const char* second);
