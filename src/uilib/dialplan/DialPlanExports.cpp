#include "uilib/dialplan/DialPlanExports.h"

#include <new>

#include "uilib/dialplan/DPOverlap.h"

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
  } catch (...) {
    return DPOverlap::kNoOverlap;
  }
}
