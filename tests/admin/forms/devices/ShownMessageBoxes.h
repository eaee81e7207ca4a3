// While one of these lives the program's message boxes are shown (UI-test mode off), each
// answered by the answer queued for it (qtvcl::DialogRunner::PushAnswer) as the administrator
// would; afterwards the UI-test mode answers again.
#pragma once

#include "uilib/UTC_Mode.h"

struct ShownMessageBoxes {
  ShownMessageBoxes() { utc_mode_reset(); }  // decided again from the command line: off
  ~ShownMessageBoxes() { CMN_Enforce_UTC_Mode(1); }
  ShownMessageBoxes(const ShownMessageBoxes&) = delete;
  ShownMessageBoxes& operator=(const ShownMessageBoxes&) = delete;
};
