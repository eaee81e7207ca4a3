// Overlap of two dial patterns over the numbers of a common length.
#pragma once

#include "uilib/dialplan/PatternImage.h"

namespace DPOverlap {

enum Result : int {
  kNoOverlap = 0,     // no common number
  kPartial = 1,       // common numbers, and each has numbers the other lacks
  kFirstInside = 2,   // every number of the first belongs to the second, which has more
  kSecondInside = 3,  // every number of the second belongs to the first, which has more
  kEqual = 4,
};

int check(const PatternImage& first, const PatternImage& second);
// Parses both texts; a text that fails is reported on standard output and gives kNoOverlap.
int checkTexts(const char* first, const char* second);

}  // namespace DPOverlap
