// Host debug groups and the text form of global call ids.
#pragma once

#include <cstdint>

// "%5s-%02X-%05X-%03X"; buffer of at least 19 bytes.
void gcid_to_str(std::uint64_t id, char* buffer);
std::uint64_t gcid_from_str(const char* text);
bool has_repeating_digits(const char* text);
