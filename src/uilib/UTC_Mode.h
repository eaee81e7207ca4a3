// UI-test mode: decided once per process from the command line, or forced by the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/VelmExport.h"

// The mode, and the instance through `instance` (may be null).
VELM_EXTERN_C_API bool CMN_Is_UTC_Mode(std::int32_t* instance);
// Turns the mode on with the given instance; returns the instance.
VELM_EXTERN_C_API std::int32_t CMN_Enforce_UTC_Mode(std::int32_t instance);

// The mode alone.
bool utc_mode_active();

// The decision for an argument list (the program name first): the first argument after it whose
// first three characters are "utc" in any case turns the mode on; the number after its fourth
// character is the instance.
bool utc_mode_from_args(const std::vector<std::string>& args, std::int32_t* instance);

// Forgets the decision (tests only: the next question decides again from the command line).
VELM_EXTERN_C_API void utc_mode_reset();
