// The default configuration texts of the TarnT models, by resource name (the device type without
// blanks).
#pragma once

struct TTarnTDefaultText {
  const char* Name;
  const char* Text;
};
inline constexpr int kTarnTDefaultTextCount = 9;
extern const TTarnTDefaultText kTarnTDefaultTexts[kTarnTDefaultTextCount];
