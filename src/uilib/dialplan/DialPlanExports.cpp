#include "uilib/dialplan/DialPlanExports.h"

#include <cstring>
#include <exception>

#include "esl/ESL_Singleton.h"
#include "uilib/ExceptionDll.h"
#include "uilib/VelmUILibA.h"
#include "uilib/dialplan/DPOverlap.h"
#include "uilib/dialplan/PatternPhoneList.h"

ESL_DEFINE_DEBUG_GROUP(Patterns);

namespace {
ESL_Debug_Group* patterns() { return ESL_Singleton<__ESL_Patterns_debug_group>::instance(); }
const PatternPhoneList* list_of(PHL_ListHandle h) { return static_cast<const PatternPhoneList*>(h); }
}  // namespace

TP_PatternHandle TP_UpdatePatternImage(TP_PatternHandle* handle, const char* pattern) {
  if (!handle) return nullptr;
  auto* image = static_cast<PatternImage*>(*handle);
  try {
    if (!image) image = new PatternImage;
    image->reparse(pattern);
    *handle = image;
    return image;
  } catch (...) {
    delete image;
    *handle = nullptr;
    return nullptr;
  }
}

bool TP_MatchPhone(TP_PatternHandle image, const char* number) {
  return image && number && static_cast<const PatternImage*>(image)->match(number);
}

void TP_FreePatternImage(TP_PatternHandle image) { delete static_cast<PatternImage*>(image); }

int TP_PatternOverlap(const char* first, const char* second) {
  try {
    const int r = DPOverlap::checkTexts(first, second);
    return r == DPOverlap::kEqual ? DPOverlap::kSecondInside : r;
  } catch (const ESL_Exception& e) {
    patterns()->print(0, "Exception: %s\n", e.what());
    PassExceptionToHost(e.what(), dxGeneric, nullptr);
  } catch (...) {
    patterns()->print(0, "Exception: unknown\n");
    PassExceptionToHost("Exception: unknown", dxGeneric, nullptr);
  }
  return DPOverlap::kNoOverlap;
}

int TP_PatternOverlapImages(TP_PatternHandle first, TP_PatternHandle second) {
  if (!first || !second) return DPOverlap::kNoOverlap;
  try {
    const int r = DPOverlap::check(*static_cast<const PatternImage*>(first), *static_cast<const PatternImage*>(second));
    return r == DPOverlap::kEqual ? DPOverlap::kSecondInside : r;
  } catch (const std::exception& e) {
    patterns()->print(0, "Exception: %s\n", e.what());
    PassExceptionToHost(e.what(), dxGeneric, nullptr);
  }
  return DPOverlap::kNoOverlap;
}

int PHL_PatternLength(const char* pattern) {
  try {
    const PatternImage image(pattern);
    return static_cast<int>(image.width() + (image.isTailed() ? 1 : 0));
  } catch (...) {
    return -1;
  }
}

PHL_ListHandle PHL_Create(const char* pattern, int, int maxRanges) {
  try {
    return new PatternPhoneList(pattern, maxRanges);
  } catch (...) {
    return nullptr;
  }
}

bool PHL_ProperlyConstructed(PHL_ListHandle list) { return list && list_of(list)->properlyConstructed(); }

int PHL_GetCount(PHL_ListHandle list) {
  return list ? static_cast<int>(list_of(list)->ranges().size()) : 0;
}

bool PHL_GetSimplePattern(PHL_ListHandle list, int index, TSimplePatternData* out) {
  if (!list || !out || index < 0 || index >= PHL_GetCount(list)) return false;
  const SimpleRange& r = list_of(list)->ranges()[static_cast<std::size_t>(index)];
  out->min = r.min;
  out->max = r.max;
  static_assert(sizeof out->Format == sizeof r.format);
  std::memcpy(out->Format, r.format, sizeof r.format);
  out->tailed = r.tailed;
  return true;
}

bool PHL_ParseExtension(PHL_ListHandle list, const char* number, int* index, std::int64_t* value) {
  int i = 0;
  std::int64_t v = 0;
  if (!list || !list_of(list)->parseExtension(number, i, v)) return false;
  if (index) *index = i;
  if (value) *value = v;
  return true;
}

bool PHL_ExtensionInPlan(PHL_ListHandle list, const char* number) {
  return list && list_of(list)->extensionInPlan(number);
}

void PHL_FreeAndNil(PHL_ListHandle* list) {
  if (!list) return;
  delete static_cast<PatternPhoneList*>(*list);
  *list = nullptr;
}
