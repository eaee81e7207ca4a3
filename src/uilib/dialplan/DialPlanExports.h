// Exported dial-pattern functions. They make no remote call and report failures by their
// results; nothing is thrown across them.
#pragma once

#include <cstdint>

#include "platform/VelmExport.h"

struct TSimplePatternData;

using TP_PatternHandle = void*;

// Reparses the image with `pattern`, creating it when `*image` is null. On failure frees the
// image, clears the handle and returns null.
VELM_EXTERN_C_API TP_PatternHandle TP_UpdatePatternImage(TP_PatternHandle* image, const char* pattern);
VELM_EXTERN_C_API bool TP_MatchPhone(TP_PatternHandle image, const char* number);
VELM_EXTERN_C_API void TP_FreePatternImage(TP_PatternHandle image);
// 0 no overlap, 1 partially hidden, 2 the first is a sub-pattern of the second, 3 the second is
// hidden by the first (also for equal patterns).
VELM_EXTERN_C_API int TP_PatternOverlap(const char* first, const char* second);
// The same answer for two images of TP_UpdatePatternImage; each image is compiled for the
// comparison once and keeps that form until it is reparsed. A null image gives 0.
VELM_EXTERN_C_API int TP_PatternOverlapImages(TP_PatternHandle first, TP_PatternHandle second);

// Extension pattern lists: a pattern unfolded into simple ranges.
using PHL_ListHandle = void*;

// Width, plus one when tailed; -1 when the text does not parse.
VELM_EXTERN_C_API int PHL_PatternLength(const char* pattern);
// Null when the text does not parse; `phoneLength` is not used.
VELM_EXTERN_C_API PHL_ListHandle PHL_Create(const char* pattern, int phoneLength, int maxRanges);
// False when the list stopped at its maximum or the pattern is too long to unfold.
VELM_EXTERN_C_API bool PHL_ProperlyConstructed(PHL_ListHandle list);
VELM_EXTERN_C_API int PHL_GetCount(PHL_ListHandle list);
VELM_EXTERN_C_API bool PHL_GetSimplePattern(PHL_ListHandle list, int index, TSimplePatternData* out);
VELM_EXTERN_C_API bool PHL_ParseExtension(PHL_ListHandle list, const char* number, int* index,
                                          std::int64_t* value);
VELM_EXTERN_C_API bool PHL_ExtensionInPlan(PHL_ListHandle list, const char* number);
VELM_EXTERN_C_API void PHL_FreeAndNil(PHL_ListHandle* list);
