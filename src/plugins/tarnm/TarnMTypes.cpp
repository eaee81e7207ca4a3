/*
 * Keeps the fixed facts of each phone model in two constant tables, one of model records and one
 * of firmware file name prefixes, and answers lookups into them. Both tables are indexed by the
 * number of the model's enum value, so a row may not move unless the enum and the other table move
 * with it. An index past the last model answers row 0, the tmAlder row.
 */
#include "TarnMTypes.h"

namespace {
// clang-format off
const TTarnMModelInfo kModels[kTarnMModelCount] = {
  {tmAlder,    "TarnMAlder",    2,  6, false,  6, 0, emReed,  false, false, false, false, false, cnSystem, tf61},
  {tmBirch,    "TarnMBirch",    3,  6, false,  6, 6, emReed,  true,  true,  true,  false, false, cnSystem, tf61},
  {tmAspen,    "TarnMAspen",    3,  6, false,  6, 0, emReed,  true,  true,  true,  false, true,  cnSystem, tf80},
  {tmCherry,   "TarnMCherry",   6, 21, true,   8, 6, emReed,  true,  true,  true,  true,  true,  cnUser,   tf72},
  {tmDogwood,  "TarnMDogwood",  6, 20, true,   6, 6, emReed,  true,  true,  true,  true,  true,  cnUser,   tf61},
  {trOlive,    "TarnROlive",    6, 27, true,  10, 6, emRush,  true,  true,  true,  true,  true,  cnUser,   tf72},
  {trPoplar,   "TarnRPoplar",   6, 29, true,  10, 6, emRush,  true,  true,  true,  true,  true,  cnUser,   tf72},
  {trSpruce,   "TarnRSpruce",   6, 27, true,  10, 3, emSedge, true,  true,  true,  true,  true,  cnUser,   tf72},
  {trLinden,   "TarnRLinden",   3,  3, true,   3, 0, emReed,  true,  true,  true,  false, true,  cnUser,   tf72},
  {trMagnolia, "TarnRMagnolia", 6, 21, true,  10, 3, emSedge, true,  true,  true,  true,  true,  cnUser,   tf72},
};
// Row n belongs to the model with value n: trSpruce is 7 and gets "58.".
const char* const kFirmwarePrefix[kTarnMModelCount] = {"60.", "65.", "47.", "48.", "27.", "66.", "66.", "58.", "76.", "95."};
// clang-format on
}  // namespace

const TTarnMModelInfo& TarnMModelInfo(TTarnMModel m) { return kModels[m < kTarnMModelCount ? m : 0]; }
const char* TarnMFirmwarePrefix(TTarnMModel m) { return kFirmwarePrefix[m < kTarnMModelCount ? m : 0]; }
