// The software router's configuration save and its change message; the texts of its interface
// values are the core's (SWRTexts).
#pragma once

#include "core/SWRTexts.h"

#include <QString>

#include <cstdint>

// Broadcast after the router's configuration was saved.
inline constexpr std::uint32_t kSwrConfigChangedMsg = 2370;

// Makes the router's running configuration permanent, then tells every window
// (VELM_SWR_CONFIG_CHANGED). A failed save throws the library's error and tells nobody.
void SaveSWRConfig();
